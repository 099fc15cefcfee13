#pragma once
// A modal open-file panel for one file; files of other types may be chosen too.
#include <QString>
#include <optional>

class QWidget;

std::optional<QString> RunOpenPanel(const QString& fileType, QWidget* parent = nullptr);
