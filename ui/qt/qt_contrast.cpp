// SPDX-License-Identifier: MIT
// The desktop's high-contrast setting on Linux: GNOME's key through GSettings,
// and the settings portal over D-Bus.
#include "ui/qt/qt_contrast.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <utility>

#include <dlfcn.h>

namespace ui::qt {

namespace {

constexpr char schemaId[] = "org.gnome.desktop.a11y.interface";
constexpr char highContrastKey[] = "high-contrast";

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString contrastKey = QStringLiteral("contrast");

// The portal's contrast: 0 for no preference, 1 for higher contrast. Read
// answers it wrapped once more than ReadOne does.
bool higherContrast(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint contrast = value.toUInt(&ok);
    return ok && contrast == 1;
}

// Whether the program runs in a desktop session, with a session bus. A
// program started outside one has none, and asking for one would start a bus
// of its own.
bool sessionBusThere()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty()
        || (!runtime.isEmpty() && QFileInfo::exists(QDir(QString::fromLocal8Bit(runtime)).filePath("bus")));
}

// Whether any folder GSettings reads holds compiled schemas: without them
// there is no key to follow, and GIO need not be loaded at all.
bool schemasInstalled()
{
    QStringList folders;
    if (qEnvironmentVariableIsSet("GSETTINGS_SCHEMA_DIR"))
        folders << qEnvironmentVariable("GSETTINGS_SCHEMA_DIR").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString home
        = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    QStringList data {home};
    data << qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : data)
        folders << folder + QStringLiteral("/glib-2.0/schemas");
    for (const QString& folder : folders)
        if (QFileInfo::exists(folder + QStringLiteral("/gschemas.compiled")))
            return true;
    return false;
}

} // namespace

// GIO is loaded only here, and only where schemas are installed: the program
// neither links it nor needs its headers, and where it is missing (or the
// schema is) the key is simply not followed.
class ContrastWatch::GSettingsKey {
public:
    static std::unique_ptr<GSettingsKey> open(std::function<void(bool)> changed)
    {
        // GSettings' usual store (dconf) lives on the session bus: outside a
        // desktop session there is no desktop's setting to follow, and the
        // store would leave its files in the home folder. A store named
        // through GSETTINGS_BACKEND is followed wherever it is.
        if ((!sessionBusThere() && !qEnvironmentVariableIsSet("GSETTINGS_BACKEND")) || !schemasInstalled())
            return nullptr;
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        std::unique_ptr<GSettingsKey> key(new GSettingsKey(library, std::move(changed)));
        if (!key->connect())
            return nullptr;
        return key;
    }

    ~GSettingsKey()
    {
        if (settings_) {
            disconnect_(settings_, handler_);
            unref_(settings_);
        }
        // GIO stays loaded: its types, once registered, cannot be unloaded.
    }

    GSettingsKey(const GSettingsKey&) = delete;
    GSettingsKey& operator=(const GSettingsKey&) = delete;

    bool value() const { return getBoolean_(settings_, highContrastKey) != 0; }

private:
    using Pointer = void*;
    using Callback = void (*)();

    GSettingsKey(void* library, std::function<void(bool)> changed)
        : library_(library)
        , changed_(std::move(changed))
    {
    }

    template <class Function> bool find(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(library_, name));
        return function != nullptr;
    }

    bool connect()
    {
        Pointer (*defaultSource)() = nullptr;
        Pointer (*lookup)(Pointer, const char*, int) = nullptr;
        int (*hasKey)(Pointer, const char*) = nullptr;
        void (*schemaUnref)(Pointer) = nullptr;
        Pointer (*defaultBackend)() = nullptr;
        Pointer (*settingsNew)(const char*) = nullptr;
        unsigned (*setLogHandler)(const char*, int, void (*)(const char*, int, const char*, Pointer), Pointer)
            = nullptr;
        void (*removeLogHandler)(const char*, unsigned) = nullptr;
        if (!find(defaultSource, "g_settings_schema_source_get_default")
            || !find(lookup, "g_settings_schema_source_lookup") || !find(hasKey, "g_settings_schema_has_key")
            || !find(schemaUnref, "g_settings_schema_unref")
            || !find(defaultBackend, "g_settings_backend_get_default") || !find(settingsNew, "g_settings_new")
            || !find(getBoolean_, "g_settings_get_boolean") || !find(connectData_, "g_signal_connect_data")
            || !find(disconnect_, "g_signal_handler_disconnect") || !find(unref_, "g_object_unref")
            || !find(setLogHandler, "g_log_set_handler") || !find(removeLogHandler, "g_log_remove_handler"))
            return false;

        Pointer source = defaultSource();
        Pointer schema = source ? lookup(source, schemaId, 1) : nullptr;
        if (!schema)
            return false;
        const bool keyThere = hasKey(schema, highContrastKey) != 0;
        schemaUnref(schema);
        if (!keyThere)
            return false;

        // Without a settings store (dconf) GSettings keeps its values in
        // memory, says so on stderr, and has nothing of the desktop's to tell.
        constexpr int messageLevel = 1 << 5;
        bool inMemory = false;
        const unsigned handler = setLogHandler(
            "GLib-GIO", messageLevel,
            [](const char*, int, const char* message, Pointer flag) {
                if (message && std::strstr(message, "'memory'"))
                    *static_cast<bool*>(flag) = true;
            },
            &inMemory);
        Pointer backend = defaultBackend();
        removeLogHandler("GLib-GIO", handler);
        if (backend)
            unref_(backend);
        if (inMemory && qgetenv("GSETTINGS_BACKEND") != "memory")
            return false;

        settings_ = settingsNew(schemaId);
        if (!settings_)
            return false;
        // GLib's main context runs inside Qt's event loop, which delivers the
        // signal when another program changes the key.
        handler_ = connectData_(settings_, "changed::high-contrast",
            reinterpret_cast<Callback>(+[](Pointer, const char*, Pointer self) {
                auto* key = static_cast<GSettingsKey*>(self);
                key->changed_(key->value());
            }),
            this, nullptr, 0);
        return true;
    }

    void* library_ = nullptr;
    std::function<void(bool)> changed_;
    Pointer settings_ = nullptr;
    unsigned long handler_ = 0;
    int (*getBoolean_)(Pointer, const char*) = nullptr;
    unsigned long (*connectData_)(Pointer, const char*, Callback, Pointer, Pointer, int) = nullptr;
    void (*disconnect_)(Pointer, unsigned long) = nullptr;
    void (*unref_)(Pointer) = nullptr;
};

ContrastWatch::ContrastWatch(std::function<void()> changed)
    : changed_(std::move(changed))
{
    gsettings_ = GSettingsKey::open([this](bool on) { update(gnome_, on); });
    if (gsettings_)
        gnome_ = gsettings_->value();
    watchPortal();
}

ContrastWatch::~ContrastWatch() = default;

void ContrastWatch::update(bool& source, bool value)
{
    const bool before = on();
    source = value;
    if (on() != before && changed_)
        changed_();
}

void ContrastWatch::watchPortal()
{
    if (!sessionBusThere())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A portal not running is not started for this.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(portalService))
        return;
    portalChanged_.setSingleShot(true);
    portalChanged_.setInterval(0);
    QObject::connect(&portalChanged_, &QTimer::timeout, this, [this] { readPortal(); });
    bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), &portalChanged_,
        SLOT(start()));
    readPortal();
}

void ContrastWatch::readPortal()
{
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
    read << appearance << contrastKey;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read), this);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<QVariant> reply = *call;
            // A portal without the key (an older one, or a desktop with no such
            // preference) answers with an error: no preference.
            update(portal_, !reply.isError() && higherContrast(reply.value()));
            call->deleteLater();
        });
}

} // namespace ui::qt
