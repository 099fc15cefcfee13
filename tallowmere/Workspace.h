#pragma once
// Opens a web address in the user's default browser.
#include <QString>

// False when no browser could be started for it.
bool OpenURLInBrowser(const QString& url);
