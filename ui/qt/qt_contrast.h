// SPDX-License-Identifier: MIT
// The desktop's high-contrast setting, which Qt 6.4 does not report on Linux:
// GNOME's org.gnome.desktop.a11y.interface high-contrast key, read through
// GSettings, and the contrast preference of the desktop's settings portal
// (org.freedesktop.appearance contrast), each where it is there, at start and
// as either changes.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace ui::qt {

class ContrastWatch final : public QObject {
    Q_OBJECT

public:
    // `changed` runs from the event loop each time on() changes.
    explicit ContrastWatch(std::function<void()> changed);
    ~ContrastWatch() override;

    bool on() const { return gnome_ || portal_; }

private slots:
    void portalSettingChanged(const QDBusMessage& message);

private:
    class GSettingsKey;
    void watchPortal();
    void update(bool& source, bool value);

    std::function<void()> changed_;
    std::unique_ptr<GSettingsKey> gsettings_;
    bool gnome_ = false;
    bool portal_ = false;
};

} // namespace ui::qt
