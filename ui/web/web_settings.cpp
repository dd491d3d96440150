// SPDX-License-Identifier: MIT
// The settings in the page's own storage (web_settings.js): one item of the
// page's origin holds the whole text, which the browser replaces in one step.
#include "ui/web/web_native.h"

#include <string>

extern "C" {
int tela_settings_read(const char* key, int keyLength);
void tela_settings_text(char* out, int size);
int tela_settings_write(const char* key, int keyLength, const char* text, int textLength);
}

namespace ui::web {

namespace {

std::string lastAnswer(int length)
{
    std::string text(std::size_t(length) + 1, '\0');
    tela_settings_text(text.data(), int(text.size()));
    text.resize(std::size_t(length));
    return text;
}

class PageStorage final : public detail::NativeSettings {
public:
    explicit PageStorage(std::string_view program)
        : key_(std::string(program) + ".settings")
    {
    }

    std::string where() const override { return "the browser's storage"; }

    detail::StoredSettings read(std::size_t limit) override
    {
        detail::StoredSettings stored;
        const int length = tela_settings_read(key_.data(), int(key_.size()));
        if (length == -1)
            return stored;
        if (length < 0) {
            stored.state = detail::StoredSettings::State::Unreadable;
            stored.why = reason();
            return stored;
        }
        if (std::size_t(length) > limit) {
            tela_settings_text(nullptr, 0);
            stored.state = detail::StoredSettings::State::TooLarge;
            return stored;
        }
        stored.state = detail::StoredSettings::State::Read;
        stored.text = lastAnswer(length);
        return stored;
    }

    bool write(std::string_view text, std::string& why) override
    {
        if (tela_settings_write(key_.data(), int(key_.size()), text.data(), int(text.size())))
            return true;
        why = reason();
        return false;
    }

private:
    // What the page said went wrong, as the last answer holds it.
    static std::string reason()
    {
        std::string text(256, '\0');
        tela_settings_text(text.data(), int(text.size()));
        text.resize(text.find('\0'));
        return text;
    }

    std::string key_;
};

} // namespace

} // namespace ui::web

namespace ui::detail {

std::unique_ptr<NativeSettings> createSettings(std::string_view program)
{
    return std::make_unique<web::PageStorage>(program);
}

} // namespace ui::detail
