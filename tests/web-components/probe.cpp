// SPDX-License-Identifier: MIT
// A page of the sample form on the web back end, for the component tests in
// Chromium: it hands the browser the table of key presses every back end runs,
// and reports after every event what the form saw, as window.probeState.
// Typed "m" in the grid opens a message box from inside the key handler.
#include "tests/support/key_cases.h"
#include "tests/support/sample_form.h"
#include "ui/extctrls.h"
#include "ui/forms.h"

#include <emscripten.h>

#include <string>

EM_JS(void, probe_publish, (const char* json), { window.probeState = JSON.parse(UTF8ToString(json)); });
EM_JS(void, probe_table, (const char* json), { window.probeKeys = JSON.parse(UTF8ToString(json)); });

namespace {

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

std::string codePoints(std::u32string_view text)
{
    std::string out = "[";
    for (char32_t c : text)
        out += (out.size() > 1 ? "," : "") + std::to_string(unsigned(c));
    return out + "]";
}

class ProbeForm : public testforms::SampleForm {
public:
    ProbeForm()
    {
        grid.OnKeyPress = [this](ui::TObject&, char32_t& key) {
            typed.push_back(key);
            if (key == U'm') {
                ++boxesOpened;
                publish();
                ui::Application().MessageBox("probe box", "probe", ui::MB_OK);
                ++boxesReturned;
            }
            publish();
        };
        button.OnClick = [this](ui::TObject&) {
            ++clicks;
            publish();
        };
        // The messages that keep coming while a box is open.
        heartbeat.setInterval(40);
        heartbeat.OnTimer = [this](ui::TObject&) {
            ++beats;
            publish();
        };
    }

    void publish() const
    {
        const ui::TWinControl* active = ActiveControl();
        const char* name = active == &grid ? "grid" : active == &button ? "button" : active == &memo ? "memo" : "";
        const ui::TGridRect& s = grid.Selection();
        const std::string json = "{\"typed\":" + codePoints(typed) + ",\"clicks\":" + std::to_string(clicks)
            + ",\"active\":" + quoted(name) + ",\"col\":" + std::to_string(grid.Col()) + ",\"row\":"
            + std::to_string(grid.Row()) + ",\"selection\":[" + std::to_string(s.Left) + ","
            + std::to_string(s.Top) + "," + std::to_string(s.Right) + "," + std::to_string(s.Bottom)
            + "],\"beats\":" + std::to_string(beats) + ",\"boxesOpened\":" + std::to_string(boxesOpened)
            + ",\"boxesReturned\":" + std::to_string(boxesReturned) + "}";
        probe_publish(json.c_str());
    }

    ui::TTimer heartbeat;
    int beats = 0;
    int boxesOpened = 0;
    int boxesReturned = 0;
};

void publishKeyTable()
{
    std::string json = "[";
    for (const keycases::KeyCase& row : keycases::all) {
        if (json.size() > 1)
            json += ",";
        json += "{\"name\":" + quoted(row.name) + ",\"key\":" + std::to_string(row.key)
            + ",\"shift\":" + std::to_string(row.shift) + ",\"platformText\":" + codePoints(row.platformText)
            + ",\"typed\":" + codePoints(row.typed) + "}";
    }
    probe_table((json + "]").c_str());
}

} // namespace

int main()
{
    publishKeyTable();
    ui::TApplication application;
    application.Initialize();
    ProbeForm& form = application.CreateForm<ProbeForm>();
    form.OnShow = [&form](ui::TObject&) { form.publish(); };
    application.Run();
    return 0;
}
