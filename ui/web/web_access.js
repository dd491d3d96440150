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
    element: function (id) {
      var node = Tela.nodes[id];
      return node && node.setAttribute ? node : null;
    },
    // Hidden from sight, not from assistive technology.
    hidden: function (tag, parent) {
      var e = document.createElement(tag);
      e.className = 'tela-sr';
      parent.appendChild(e);
      return e;
    },
    style: function () {
      var sheet = document.createElement('style');
      sheet.id = 'tela-access-style';
      sheet.textContent = [
        '.tela-sr{position:absolute!important;width:1px;height:1px;margin:-1px;padding:0;border:0;overflow:hidden;',
        'clip:rect(0 0 0 0);clip-path:inset(50%);white-space:nowrap}',
        // Forced colours take every shadow away, and with it the classic
        // buttons' edge: a border in the button text colour stands for it.
        '@media (forced-colors: active){.tela-button,.tela-box-ok{border:1px solid ButtonText}',
        '.tela-box{border:1px solid CanvasText}}',
      ].join('');
      document.head.appendChild(sheet);
    },
    // The text of a hidden element the element's description points to.
    // Hidden from assistive technology too: it is read as the element's
    // description, when the reader tells of the element or is asked, and
    // never again as text of its own while the page is read through.
    describe: function (id, element, text) {
      var note = element.telaNote;
      if (!note) {
        note = element.telaNote = TelaAccess.hidden('span', element.parentNode);
        note.hidden = true;
        note.id = 'tela-description-' + id;
        element.setAttribute('aria-describedby', note.id);
      }
      note.textContent = text;
    },
    say: function (text, assertive) {
      var region = TelaAccess.regions[assertive ? 'assertive' : 'polite'];
      if (!region) return;
      // A new node each time, so that the same words twice are read twice.
      var line = document.createElement('p');
      line.textContent = text;
      region.replaceChildren(line);
    },
    // The grid's current cell is its active descendant only once the grid has
    // had the focus a moment: from the first change of a cell (the next
    // tick) or key after it. A reader first meets the grid itself, and takes
    // it for the widget it is (Orca enters its focus mode there), and then
    // the cell, which it reads as in a grid. Met first, the cell would be
    // read as a document's table cell, with its whole row.
    settle: 100,
    activate: function (canvas) {
      if (canvas.telaFocusedAt == null && document.activeElement === canvas) canvas.telaFocusedAt = performance.now();
      var at = canvas.telaFocusedAt;
      var id = at != null && performance.now() - at >= TelaAccess.settle ? canvas.telaCurrent : null;
      if (!id) return;
      if (canvas.getAttribute('aria-activedescendant') !== id) canvas.setAttribute('aria-activedescendant', id);
    },
  },

  // Makes the live regions and the style, and watches for forced colours,
  // which the page reports to `watch` as an event of kind `kind`.
  tela_access_start: function (watch, kind) {
    TelaAccess.style();
    var root = Tela.root || document.body;
    // The game is what the page is for: its landmark, where the page gives it none.
    if (root !== document.body && !root.hasAttribute('role') && !document.querySelector('main,[role=main]'))
      root.setAttribute('role', 'main');
    ['polite', 'assertive'].forEach(function (level) {
      var region = TelaAccess.hidden('div', root);
      region.id = 'tela-live-' + level;
      region.classList.add('tela-live');
      region.setAttribute('aria-live', level);
      region.setAttribute('aria-atomic', 'true');
      TelaAccess.regions[level] = region;
    });
    TelaAccess.forced = matchMedia('(forced-colors: active)');
    TelaAccess.forced.addEventListener('change', function () {
      Tela.post({ kind: kind, target: watch });
    });
  },

  tela_access_forced: function () {
    return TelaAccess.forced && TelaAccess.forced.matches ? 1 : 0;
  },

  // Writes the system colours as 0xBBGGRR, as the page resolves them now.
  tela_access_colours: function (out) {
    var probe = document.createElement('span');
    // Forced colours would otherwise replace the probe's own colour too.
    probe.style.forcedColorAdjust = 'none';
    document.body.appendChild(probe);
    TelaAccess.systemColours.forEach(function (name, i) {
      probe.style.color = name;
      var rgb = (getComputedStyle(probe).color.match(/\d+/g) || [0, 0, 0]).map(Number);
      HEAP32[(out >> 2) + i] = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    });
    probe.remove();
  },

  tela_access_name: function (id, pointer, length) {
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
      // In place: the score changes every tick, and a new text node each
      // time is twice the events for a reader to take in.
      if (!twin.firstChild) twin.appendChild(document.createTextNode(''));
      if (twin.firstChild.data !== name) twin.firstChild.data = name;
    } else if (e.classList.contains('tela-form')) {
      e.setAttribute('aria-label', name || document.title);
    } else {
      e.setAttribute('aria-label', name);
    }
  },

  tela_access_description: function (id, pointer, length) {
    var e = TelaAccess.element(id);
    if (!e) return;
    TelaAccess.describe(id, e, Tela.utf8(pointer, length));
  },

  tela_access_language: function (id, pointer, length) {
    var e = TelaAccess.element(id);
    if (!e) return;
    var lang = Tela.utf8(pointer, length);
    if (lang) e.setAttribute('lang', lang);
    else e.removeAttribute('lang');
  },

  tela_access_announce: function (pointer, length, assertive) {
    TelaAccess.say(Tela.utf8(pointer, length), assertive);
  },

  // How urgently a live label's news is told: 0 not at all, 1 politely, 2
  // at once, as TLiveSetting counts.
  tela_access_live_setting: function (id, setting) {
    var e = TelaAccess.element(id);
    if (e) e.telaLive = setting;
  },

  // A live label's news, in the words the layer chose.
  tela_access_live: function (id, pointer, length) {
    var e = TelaAccess.element(id);
    if (e) TelaAccess.say(Tela.utf8(pointer, length), e.telaLive === 2);
  },

  // The grid's rows and cells, made anew when its shape changes; the canvas
  // stays the element with the focus and the keys. They are made off the
  // page and join it whole, named, on tela_access_current: one change for a
  // reader to take in, where one per cell would flood its queue. Every row
  // and column is there, so that a cell's place is the browser's own and
  // needs no aria-rowindex or aria-colindex: Orca 43 reads a cell that has
  // both as having no place at all, and says no column or row as it moves.
  tela_access_grid_shape: function (id, cols, rows) {
    var canvas = TelaAccess.element(id);
    if (!canvas || (canvas.telaCols === cols && canvas.telaRowCount === rows)) return 0;
    canvas.setAttribute('role', 'grid');
    canvas.setAttribute('aria-readonly', 'true');
    canvas.setAttribute('aria-colcount', cols);
    canvas.setAttribute('aria-rowcount', rows);
    canvas.telaCells = [];
    var made = [];
    for (var r = 0; r < rows; ++r) {
      var row = document.createElement('div');
      row.setAttribute('role', 'row');
      for (var c = 0; c < cols; ++c) {
        var cell = document.createElement('div');
        cell.setAttribute('role', 'gridcell');
        cell.id = 'tela-cell-' + id + '-' + c + '-' + r;
        cell.appendChild(document.createTextNode(''));
        row.appendChild(cell);
        canvas.telaCells.push(cell);
      }
      made.push(row);
    }
    canvas.telaCols = cols;
    canvas.telaRowCount = rows;
    canvas.telaPending = made;
    if (!canvas.telaWatched) {
      canvas.telaWatched = true;
      canvas.addEventListener('focus', function () {
        canvas.telaFocusedAt = performance.now();
      });
      canvas.addEventListener('blur', function () {
        canvas.telaFocusedAt = null;
        canvas.removeAttribute('aria-activedescendant');
      });
      canvas.addEventListener('keydown', function () {
        TelaAccess.activate(canvas);
      });
    }
    return 1;
  },

  // A cell's name changes its text in place, and only where it differs: a
  // tick changes a few cells, and each is one small event. Cells come by the
  // layer's number, row after row from 0.
  tela_access_cell: function (id, index, pointer, length) {
    var canvas = TelaAccess.element(id);
    var cell = canvas && canvas.telaCells && canvas.telaCells[index];
    if (!cell) return;
    var name = Tela.utf8(pointer, length);
    if (cell.firstChild.data !== name) cell.firstChild.data = name;
    TelaAccess.activate(canvas);
  },

  tela_access_current: function (id, index) {
    var canvas = TelaAccess.element(id);
    if (!canvas || !canvas.telaCells) return;
    if (canvas.telaPending) {
      var body = canvas.telaRows;
      if (!body) {
        body = canvas.telaRows = document.createElement('div');
        body.setAttribute('role', 'rowgroup');
        canvas.appendChild(body);
      }
      body.replaceChildren.apply(body, canvas.telaPending);
      canvas.telaPending = null;
    }
    var cell = canvas.telaCells[index];
    if (!cell) return;
    canvas.telaCurrent = cell.id;
    TelaAccess.activate(canvas);
  },

  // The message box is an alert: its caption names it, its text describes it.
  // Its OK button is described by both, and by what the program said as it
  // opened the box (the final score): the page behind turns inert, its live
  // regions with it, and Orca in Firefox finds its own place in the box
  // before the focus comes to OK, and then tells only OK. Described so, OK
  // says it all as it takes the focus, in every browser.
  tela_access_box: function (id, pointer, length) {
    var box = TelaAccess.element(id);
    if (!box) return;
    box.setAttribute('role', 'alertdialog');
    box.setAttribute('aria-modal', 'true');
    var ok = box.querySelector('button');
    if (!ok) return;
    var parts = ['tela-box-caption-' + id, 'tela-box-text-' + id];
    var said = Tela.utf8(pointer, length);
    if (said) {
      var note = TelaAccess.hidden('span', box);
      note.hidden = true;
      note.id = 'tela-box-said-' + id;
      note.textContent = said;
      parts.push(note.id);
    }
    // Nothing waits in the page's live regions, inert behind the box: what
    // is there is old news by now (the how-to-play line of the start, or
    // what the box says itself), and Chromium reads it out again as the page
    // comes back when the box closes.
    Object.keys(TelaAccess.regions).forEach(function (level) {
      TelaAccess.regions[level].replaceChildren();
    });
    ok.setAttribute('aria-describedby', parts.join(' '));
  },

  // The end line takes the focus on its link, and is said at once.
  tela_access_ended: function () {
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
