// SPDX-License-Identifier: MIT
// The desktop's high-contrast setting, which Qt 6.4 does not report on Linux:
// GNOME's org.gnome.desktop.a11y.interface high-contrast key, read through
// GSettings, and the contrast preference of the desktop's settings portal
// (org.freedesktop.appearance contrast), each where it is there, at start and
// as either changes.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace ui::qt {

// A QObject without its own meta-object: moc's output would name the build
// folder, and the program must build the same from any folder.
class ContrastWatch final : public QObject {
public:
    // `changed` runs from the event loop each time on() changes.
    explicit ContrastWatch(std::function<void()> changed);
    ~ContrastWatch() override;

    bool on() const { return gnome_ || portal_; }

private:
    class GSettingsKey;
    void watchPortal();
    void readPortal();
    void update(bool& source, bool value);

    std::function<void()> changed_;
    std::unique_ptr<GSettingsKey> gsettings_;
    // Started by the portal's signal, whatever setting changed: the contrast
    // is read again.
    QTimer portalChanged_;
    bool gnome_ = false;
    bool portal_ = false;
};

} // namespace ui::qt
