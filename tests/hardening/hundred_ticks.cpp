// SPDX-License-Identifier: MIT
// The game as its main() starts it, closed from the title bar's close path
// after 100 ticks, so that a leak checker can watch a whole run that ends by
// itself. Built for the tests only; the game has no such switch.
#include "ui/forms.h"
#include "window/Unit1.h"

int main()
{
    ui::TApplication application;
    application.Initialize();
    Ttela& form = application.CreateForm<Ttela>();
    int ticks = 0;
    form.Kronos.OnTimer = [&form, &ticks, tick = form.Kronos.OnTimer](ui::TObject& sender) {
        tick(sender);
        if (++ticks == 100)
            form.Close();
    };
    application.Run();
    return 0;
}
