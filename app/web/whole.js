// SPDX-License-Identifier: MIT
// The last lines of tela.js: the page's loader checks for this mark to tell a
// whole tela.js from one cut short.
Module['telaWhole'] = true;
