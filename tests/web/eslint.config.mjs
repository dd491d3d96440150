// SPDX-License-Identifier: MIT
// ESLint's rules for every JavaScript file of the tree; scripts/check-js.sh runs
// it from the top folder. The config lives here because its packages do: they
// are the web tests' pinned dependencies.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/**', '**/node_modules/**', 'app/web/tela-sw.js'] },
  js.configs.recommended,
  {
    rules: {
      // An unused argument often names what a callback is given; unused
      // variables are still faults.
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
    },
  },
  // Node.js: the tests, the benchmarks, the scripts and the build's own steps.
  // Tests hand functions to the browser (page.evaluate), so they see its globals too.
  {
    files: ['**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
  // The page's own scripts.
  {
    files: ['app/web/**/*.js'],
    ignores: ['app/web/whole.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser } },
  },
  // Emscripten's JavaScript libraries: they run inside the generated tela.js,
  // beside the runtime's own names.
  {
    files: ['ui/web/**/*.js', 'app/web/whole.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        mergeInto: 'readonly',
        LibraryManager: 'readonly',
        Module: 'readonly',
        Asyncify: 'readonly',
        UTF8ToString: 'readonly',
        stringToUTF8: 'readonly',
        lengthBytesUTF8: 'readonly',
        HEAP8: 'readonly',
        HEAPU8: 'readonly',
        HEAP32: 'readonly',
        HEAPU32: 'readonly',
        HEAPF64: 'readonly',
        _malloc: 'readonly',
        _free: 'readonly',
        autoAddDeps: 'readonly',
        Tela: 'writable',
      },
    },
  },
];
