// SPDX-License-Identifier: MIT
// A page of the sample form on the web back end, for the component tests in
// Chromium: it hands the browser the table of key presses and the shared tables
// of the sample form (selection, focus chain, the button's keys) that every
// back end runs, and reports after every event what the form saw, as
// window.probeState. Typed "m" in the grid opens a message box from inside the
// key handler. window.probeRequest asks for the set-up of one row of a shared
// table.
#include "tests/support/key_cases.h"
#include "tests/support/sample_cases.h"
#include "tests/support/sample_form.h"
#include "ui/extctrls.h"
#include "ui/forms.h"

#include <emscripten.h>

#include <string>
#include <vector>

EM_JS(void, probe_publish, (const char* json), { window.probeState = JSON.parse(UTF8ToString(json)); });
EM_JS(void, probe_table, (const char* json), { window.probeKeys = JSON.parse(UTF8ToString(json)); });
EM_JS(void, probe_shared, (const char* json), { window.probeTables = JSON.parse(UTF8ToString(json)); });
// The set-up the page asks for next, if any (see prepare below); it cannot call
// in while the program waits for events, so the heartbeat collects it. The
// body is JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, probe_request, (), {
    const request = window.probeRequest;
    window.probeRequest = undefined;
    return request === undefined ? -1 : request;
});
// clang-format on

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
            if (const int request = probe_request(); request >= 0)
                prepare(request & 1, request & 2, request & 4);
            publish();
        };
    }

    void publish() const
    {
        const ui::TWinControl* active = ActiveControl();
        const char* name = active == &grid ? "grid"
            : active == &button            ? "button"
            : active == &memo              ? "memo"
                                           : "";
        const ui::TGridRect& s = grid.Selection();
        const std::string json = "{\"typed\":" + codePoints(typed) + ",\"clicks\":" + std::to_string(clicks)
            + ",\"active\":" + quoted(name) + ",\"col\":" + std::to_string(grid.Col())
            + ",\"row\":" + std::to_string(grid.Row()) + ",\"selection\":[" + std::to_string(s.Left) + ","
            + std::to_string(s.Top) + "," + std::to_string(s.Right) + "," + std::to_string(s.Bottom)
            + "],\"beats\":" + std::to_string(beats) + ",\"boxesOpened\":" + std::to_string(boxesOpened)
            + ",\"boxesReturned\":" + std::to_string(boxesReturned)
            + ",\"prepared\":" + std::to_string(prepared) + "}";
        probe_publish(json.c_str());
    }

    // One row of a shared table starts from here: the memo shown or not, the
    // button a tab stop or not, the current cell (0, 0) with no range, and the
    // focus on the grid or the button.
    void prepare(bool memoVisible, bool buttonStops, bool focusButton)
    {
        memo.setVisible(memoVisible);
        button.setTabStop(buttonStops);
        grid.setCol(0);
        grid.setRow(0);
        if (focusButton)
            button.SetFocus();
        else
            grid.SetFocus();
        ++prepared;
    }

    ui::TTimer heartbeat;
    int beats = 0;
    int prepared = 0;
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

std::string names(const std::vector<std::string>& list)
{
    std::string out = "[";
    for (const std::string& name : list)
        out += (out.size() > 1 ? "," : "") + quoted(name);
    return out + "]";
}

// The shared tables, as the page replays them.
void publishSharedTables()
{
    std::string json = "{\"selection\":[";
    for (const samplecases::SelectionCase& row : samplecases::selectionCases()) {
        const ui::TGridRect& s = row.selection;
        json += (json.back() == '[' ? "" : ",") + std::string("{\"name\":") + quoted(row.name)
            + ",\"actions\":" + names(row.actions) + ",\"col\":" + std::to_string(row.col)
            + ",\"row\":" + std::to_string(row.row) + ",\"selection\":[" + std::to_string(s.Left) + ","
            + std::to_string(s.Top) + "," + std::to_string(s.Right) + "," + std::to_string(s.Bottom) + "]}";
    }
    json += "],\"tabs\":[";
    for (const samplecases::TabCase& row : samplecases::tabCases())
        json += (json.back() == '[' ? "" : ",") + std::string("{\"name\":") + quoted(row.name)
            + ",\"memoVisible\":" + (row.memoVisible ? "true" : "false")
            + ",\"buttonStops\":" + (row.buttonStops ? "true" : "false")
            + ",\"backwards\":" + (row.backwards ? "true" : "false") + ",\"path\":" + names(row.path) + "}";
    json += "],\"buttons\":[";
    for (const samplecases::ButtonKeyCase& row : samplecases::buttonKeyCases())
        json += (json.back() == '[' ? "" : ",") + std::string("{\"name\":") + quoted(row.name)
            + ",\"onButton\":" + (row.onButton ? "true" : "false") + ",\"key\":" + std::to_string(row.key)
            + ",\"shift\":" + std::to_string(row.shift) + ",\"clicks\":" + std::to_string(row.clicks) + "}";
    probe_shared((json + "]}").c_str());
}

} // namespace

int main()
{
    publishKeyTable();
    publishSharedTables();
    ui::TApplication application;
    application.Initialize();
    ProbeForm& form = application.CreateForm<ProbeForm>();
    form.OnShow = [&form](ui::TObject&) { form.publish(); };
    application.Run();
    return 0;
}
