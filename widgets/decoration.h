#pragma once
// Widgets that only decorate (resize grips, selection bars, badges whose
// count is told by their button): never a focus stop, and hidden from screen
// readers, which would otherwise read each one as an unnamed object.

class QWidget;

void markDecoration(QWidget *widget);
bool isDecoration(const QWidget *widget);
