#include "tallowmere/Workspace.h"

#include <QDesktopServices>
#include <QUrl>

void OpenURLInBrowser(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }
