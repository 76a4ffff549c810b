#pragma once
#include <QString>
#include <functional>

namespace platform {

enum class BoxKind { Error, Plain };

// Shows a modal box with the application's title; runs a nested event loop, so timers go on.
void showBox(BoxKind kind, const QString& text);

// Tests swap the real box for a recorder. Passing nullptr restores the real box.
using BoxHandler = std::function<void(BoxKind kind, const QString& title, const QString& text)>;
BoxHandler setBoxHandler(BoxHandler handler);

// The message as the error box shows it: a full stop is added when the last character sorts
// after ".".
QString withFullStop(const QString& message);

} // namespace platform
