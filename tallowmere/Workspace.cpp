/*
 * Hands the address to the desktop through Qt's service class.
 */
#include "tallowmere/Workspace.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenURLInBrowser(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }
