#pragma once
// An alert without title, showing its text literally, with the default button only.
#include <QString>

class QWidget;

void RunAlertPanel(const QString& text, QWidget* parent = nullptr);
