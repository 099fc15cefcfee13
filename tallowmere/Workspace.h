#pragma once
// Opens a web address in the user's default browser.
#include <QString>

void OpenURLInBrowser(const QString& url);
