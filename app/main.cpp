// SPDX-License-Identifier: MIT
#include "ui/forms.h"
#include "window/Unit1.h"

int main()
{
    ui::TApplication application;
    application.Initialize();
    application.CreateForm<Ttela>();
    application.Run();
    return 0;
}
