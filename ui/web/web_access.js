// SPDX-License-Identifier: MIT
// What assistive technology reads of the page, as WAI-ARIA has it: the grid's
// canvas is the focused grid, whose fallback content (never drawn) holds a
// row of named cells per board row; two visually hidden live regions carry
// the announcements; names and descriptions go on the elements. And forced
// colours: whether the page is in them, and the system colours they use.

var TelaAccess = {
  $TelaAccess: {
    regions: {},
    // The system colours the C++ side asks for, in its order.
    systemColours: ['Canvas', 'CanvasText', 'Highlight', 'HighlightText', 'ButtonFace', 'ButtonText', 'GrayText'],
    forced: null,
    element: function(id) {
      var node = Tela.nodes[id];
      return node && node.setAttribute ? node : null;
    },
    // Hidden from sight, not from assistive technology.
    hidden: function(tag, parent) {
      var e = document.createElement(tag);
      e.className = 'tela-sr';
      parent.appendChild(e);
      return e;
    },
    style: function() {
      var sheet = document.createElement('style');
      sheet.id = 'tela-access-style';
      sheet.textContent = [
        '.tela-sr{position:absolute!important;width:1px;height:1px;margin:-1px;padding:0;border:0;overflow:hidden;',
        'clip:rect(0 0 0 0);clip-path:inset(50%);white-space:nowrap}',
        // Forced colours take every shadow away, and with it the classic
        // buttons' edge: a border in the button text colour stands for it.
        '@media (forced-colors: active){.tela-button,.tela-box-ok{border:1px solid ButtonText}',
        '.tela-box{border:1px solid CanvasText}}'
      ].join('');
      document.head.appendChild(sheet);
    },
    // The text of a hidden element the element's description points to.
    // A form's description comes first in it, where a reader meets it before
    // the controls; a control's lies beside it.
    describe: function(id, element, text) {
      var note = element.telaNote;
      if (!note) {
        var form = element.classList.contains('tela-form');
        note = element.telaNote = TelaAccess.hidden('span', form ? element : element.parentNode);
        if (form) element.prepend(note);
        note.id = 'tela-description-' + id;
        element.setAttribute('aria-describedby', note.id);
      }
      note.textContent = text;
    },
    say: function(text, assertive) {
      var region = TelaAccess.regions[assertive ? 'assertive' : 'polite'];
      if (!region) return;
      // A new node each time, so that the same words twice are read twice.
      var line = document.createElement('p');
      line.textContent = text;
      region.replaceChildren(line);
    },
  },

  // Makes the live regions and the style, and watches for forced colours,
  // which the page reports to `watch` as an event of kind `kind`.
  tela_access_start: function(watch, kind) {
    TelaAccess.style();
    var root = Tela.root || document.body;
    // The game is what the page is for: its landmark, where the page gives it none.
    if (root !== document.body && !root.hasAttribute('role') && !document.querySelector('main,[role=main]'))
      root.setAttribute('role', 'main');
    ['polite', 'assertive'].forEach(function(level) {
      var region = TelaAccess.hidden('div', root);
      region.id = 'tela-live-' + level;
      region.setAttribute('aria-live', level);
      region.setAttribute('aria-atomic', 'true');
      TelaAccess.regions[level] = region;
    });
    TelaAccess.forced = matchMedia('(forced-colors: active)');
    TelaAccess.forced.addEventListener('change', function() { Tela.post({kind: kind, target: watch}); });
  },

  tela_access_forced: function() {
    return TelaAccess.forced && TelaAccess.forced.matches ? 1 : 0;
  },

  // Writes the system colours as 0xBBGGRR, as the page resolves them now.
  tela_access_colours: function(out) {
    var probe = document.createElement('span');
    // Forced colours would otherwise replace the probe's own colour too.
    probe.style.forcedColorAdjust = 'none';
    document.body.appendChild(probe);
    TelaAccess.systemColours.forEach(function(name, i) {
      probe.style.color = name;
      var rgb = (getComputedStyle(probe).color.match(/\d+/g) || [0, 0, 0]).map(Number);
      HEAP32[(out >> 2) + i] = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
    });
    probe.remove();
  },

  tela_access_name: function(id, pointer, length) {
    var e = TelaAccess.element(id);
    if (!e) return;
    var name = Tela.utf8(pointer, length);
    e.telaName = name;
    if (e.classList.contains('tela-label')) {
      // A label is plain text, which takes no name of its own: the reader
      // gets a hidden twin that says what the number is instead.
      var twin = e.telaTwin;
      if (!twin) {
        // Right after the label, where a reader meets the label itself.
        twin = e.telaTwin = TelaAccess.hidden('span', e.parentNode);
        e.after(twin);
        e.setAttribute('aria-hidden', 'true');
      }
      twin.textContent = name;
    } else if (e.classList.contains('tela-form')) {
      e.setAttribute('role', 'group');
      e.setAttribute('aria-label', name);
    } else {
      e.setAttribute('aria-label', name);
    }
  },

  tela_access_description: function(id, pointer, length) {
    var e = TelaAccess.element(id);
    if (!e) return;
    if (e.classList.contains('tela-form')) e.setAttribute('role', 'group');
    TelaAccess.describe(id, e, Tela.utf8(pointer, length));
  },

  tela_access_language: function(id, pointer, length) {
    var e = TelaAccess.element(id);
    if (!e) return;
    var lang = Tela.utf8(pointer, length);
    if (lang) e.setAttribute('lang', lang);
    else e.removeAttribute('lang');
  },

  tela_access_announce: function(pointer, length, assertive) {
    TelaAccess.say(Tela.utf8(pointer, length), assertive);
  },

  // How urgently a live label's news is told: 0 not at all, 1 politely, 2
  // at once, as TLiveSetting counts.
  tela_access_live_setting: function(id, setting) {
    var e = TelaAccess.element(id);
    if (e) e.telaLive = setting;
  },

  // A live label's news, in the words the layer chose.
  tela_access_live: function(id, pointer, length) {
    var e = TelaAccess.element(id);
    if (e) TelaAccess.say(Tela.utf8(pointer, length), e.telaLive === 2);
  },

  // The grid's rows and cells, made anew when its shape changes; the canvas
  // stays the element with the focus and the keys.
  tela_access_grid_shape: function(id, cols, rows) {
    var canvas = TelaAccess.element(id);
    if (!canvas || (canvas.telaCols === cols && canvas.telaRowCount === rows)) return 0;
    canvas.setAttribute('role', 'grid');
    canvas.setAttribute('aria-readonly', 'true');
    canvas.setAttribute('aria-colcount', cols);
    canvas.setAttribute('aria-rowcount', rows);
    var body = canvas.telaRows;
    if (!body) {
      body = canvas.telaRows = document.createElement('div');
      body.setAttribute('role', 'rowgroup');
      canvas.appendChild(body);
    }
    canvas.telaCells = [];
    var made = [];
    for (var r = 0; r < rows; ++r) {
      var row = document.createElement('div');
      row.setAttribute('role', 'row');
      row.setAttribute('aria-rowindex', r + 1);
      for (var c = 0; c < cols; ++c) {
        var cell = document.createElement('div');
        cell.setAttribute('role', 'gridcell');
        cell.setAttribute('aria-colindex', c + 1);
        cell.id = 'tela-cell-' + id + '-' + c + '-' + r;
        row.appendChild(cell);
        canvas.telaCells.push(cell);
      }
      made.push(row);
    }
    canvas.telaCols = cols;
    canvas.telaRowCount = rows;
    body.replaceChildren.apply(body, made);
    return 1;
  },

  // Cells come by the layer's number, row after row from 0.
  tela_access_cell: function(id, index, pointer, length) {
    var canvas = TelaAccess.element(id);
    var cell = canvas && canvas.telaCells && canvas.telaCells[index];
    if (cell) cell.textContent = Tela.utf8(pointer, length);
  },

  tela_access_current: function(id, index) {
    var canvas = TelaAccess.element(id);
    var cell = canvas && canvas.telaCells && canvas.telaCells[index];
    if (cell) canvas.setAttribute('aria-activedescendant', cell.id);
  },

  // The message box is an alert: its caption names it, its text describes it.
  tela_access_box: function(id) {
    var box = TelaAccess.element(id);
    if (!box) return;
    box.setAttribute('role', 'alertdialog');
    box.setAttribute('aria-modal', 'true');
  },

  // The end line takes the focus on its link, and is said at once.
  tela_access_ended: function() {
    var lines = (Tela.root || document.body).querySelectorAll('.tela-ended');
    var line = lines[lines.length - 1];
    if (!line) return;
    TelaAccess.say(line.textContent, true);
    var link = line.querySelector('a');
    if (link) link.focus();
  },
};

autoAddDeps(TelaAccess, '$TelaAccess');
TelaAccess.$TelaAccess__deps = ['$Tela'];
mergeInto(LibraryManager.library, TelaAccess);
