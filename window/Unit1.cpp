// SPDX-License-Identifier: MIT
#include "window/Unit1.h"

#include <utility>

namespace {

// The enemy's square: red 75, green 10, blue 148.
constexpr ui::TColor enemyColor = ui::RGBColor(75, 10, 148);

// The log gains a line every tick and nobody reads it while it is hidden, so
// it keeps the latest steps only: a game left running for days would
// otherwise fill the page's fixed memory, and the desktop's bit by bit.
constexpr int logMaxLines = 4096;

} // namespace

Ttela::Ttela()
    : Ttela(std::make_unique<tela::ClockRandom>())
{
}

Ttela::Ttela(std::unique_ptr<tela::Random> random)
    : random_(std::move(random))
    , game_(*this, *random_)
{
    SetBounds(452, 238, 490, 466);
    setCaption("tela");
    setColor(ui::clBtnFace);
    setFont({"MS Sans Serif", -11, ui::clWindowText});
    OnShow = [this](ui::TObject& sender) { FormShow(sender); };

    mat.SetBounds(8, 0, 401, 369);
    mat.setFont(Font());
    mat.setColCount(20);
    mat.setRowCount(18);
    mat.setFixedCols(0);
    mat.setFixedRows(0);
    mat.setDefaultColWidth(18);
    mat.setDefaultRowHeight(18);
    mat.setTabOrder(0);
    mat.OnDrawCell = [this](ui::TObject& sender, int col, int row, const ui::TRect& rect,
                         ui::TGridDrawState state) { matDrawCell(sender, col, row, rect, state); };
    mat.OnKeyPress = [this](ui::TObject& sender, char32_t& key) { matKeyPress(sender, key); };

    score.SetBounds(416, 8, 48, 25);
    score.setFont({"MS Sans Serif", -21, ui::clWindowText});
    score.setCaption("score");

    log.SetBounds(432, 80, 185, 265);
    log.setMaxLines(logMaxLines);
    log.Lines().Add("log");
    log.setScrollBars(ui::TScrollStyle::ssVertical);
    log.setVisible(false);
    log.setTabOrder(1);

    Kronos.setEnabled(false);
    Kronos.setInterval(300);
    Kronos.OnTimer = [this](ui::TObject& sender) { KronosTimer(sender); };

    Button1.SetBounds(336, 376, 65, 25);
    Button1.setCaption("fechar");
    Button1.setTabOrder(2);
    Button1.OnClick = [this](ui::TObject& sender) { Button1Click(sender); };
}

void Ttela::FormShow(ui::TObject&)
{
    game_.startGame(mat.RowCount(), mat.ColCount());
    mat.setDoubleBuffered(true);
    Kronos.setEnabled(true);
}

void Ttela::matKeyPress(ui::TObject&, char32_t& Key)
{
    game_.steer(Key);
}

void Ttela::matDrawCell(ui::TObject&, int ACol, int ARow, const ui::TRect& Rect, ui::TGridDrawState)
{
    if (game_.readCell(ACol, ARow) != tela::cell::enemy)
        return;
    mat.Canvas().Brush().setColor(enemyColor);
    mat.Canvas().FillRect(Rect);
}

void Ttela::KronosTimer(ui::TObject&)
{
    game_.tick();
}

void Ttela::Button1Click(ui::TObject&)
{
    ui::Application().Terminate();
}

const tela::CellTexts& Ttela::cellTexts() const
{
    return mat.CellTexts();
}

void Ttela::setCellText(int col, int row, std::string_view text)
{
    mat.setCells(col, row, text);
}

void Ttela::stopTimer()
{
    Kronos.setEnabled(false);
}

void Ttela::showMessageBox(std::string_view text, std::string_view caption)
{
    ui::Application().MessageBox(text, caption, ui::MB_OK);
}

void Ttela::terminate()
{
    ui::Application().Terminate();
}

void Ttela::appendLog(std::string_view line)
{
    log.Lines().Add(line);
}

void Ttela::setScoreCaption(std::string_view caption)
{
    score.setCaption(caption);
}
