// SPDX-License-Identifier: MIT
// The page's side of the web back end: the elements behind the native objects,
// the queue of what the user and the clock did, and the one place where the
// program waits for it.
//
// Every native object has an id the C++ side chooses; `Tela.nodes[id]` is its
// element (or, for a timer, its record). Input is never handled here: each
// listener only queues an event, and the program takes events one at a time
// from `tela_wait`, which suspends it (Asyncify) while the queue is empty. The
// program's whole life, the nested loop of a message box included, runs inside
// that one suspended call stack, as a desktop program's runs inside its loop.

var TelaGlue = {
  $Tela: {
    nodes: [],
    queue: [],
    // Set while the program waits: resumes it.
    wake: null,
    root: null,
    // The event kinds, the modifier bits and the grid's edge, as the C++ side
    // hands them over before anything else (tela_web_constant): one place of
    // truth for both sides.
    kind: {},
    bit: {},
    gridEdge: 0,
    // One record per grid, by id: its canvas and what it is drawn at.
    grids: {},
    // The timers' records, by id.
    timers: {},
    // How far a finger goes, in the form's pixels, for a swipe rather than a tap.
    swipeMin: 12,
    // What the page shrinks the form by where it does not fit the viewport
    // (a phone), 1 where it fits: it is never enlarged.
    fit: 1,
    // The device pixel ratio the form was first laid out at, and at the
    // last fit: a zoom changes it.
    openedAt: null,
    lastRatio: 1,
    shift: function (e) {
      return (e.shiftKey ? Tela.bit.shift : 0) | (e.altKey ? Tela.bit.alt : 0) | (e.ctrlKey ? Tela.bit.ctrl : 0);
    },
    post: function (event) {
      var queue = Tela.queue;
      // Like the desktop's mouse moves and timer messages, a move or a tick
      // waiting in the queue is not queued twice: the latest move stands for
      // all, one tick for the ones the program was too busy to take.
      var last = queue.length ? queue[queue.length - 1] : null;
      if (event.kind === Tela.kind.mouseMove && last && last.kind === event.kind && last.target === event.target) {
        queue[queue.length - 1] = event;
      } else if (
        event.kind === Tela.kind.timer &&
        queue.some(function (e) {
          return e.kind === event.kind && e.target === event.target;
        })
      ) {
        return;
      } else {
        queue.push(event);
      }
      if (Tela.wake) {
        var wake = Tela.wake;
        Tela.wake = null;
        wake();
      }
    },
    // A page still loading is busy to a screen reader, which says "loading"
    // when it learns so; in Chromium that can come after the game's first
    // words. A form shows once the page has loaded, and so takes the focus
    // after the load is told. Chromium tells the reader of a load in a batch
    // of its own some frames after the load event, and tells of a focus
    // taken before that batch first, "loading" after it: the form waits
    // this many milliseconds past the load event. Opened from Chromium's
    // address bar, with no wait Orca said "loading" after the board in two
    // tries of two; at 150 ms, in none of three.
    afterLoad: 150,
    showForm: function (id, visible) {
      var form = Tela.nodes[id];
      form.telaShowOnLoad = visible && document.readyState !== 'complete';
      if (form.telaShowOnLoad) {
        window.addEventListener(
          'load',
          function () {
            setTimeout(function () {
              if (form.telaShowOnLoad && Tela.nodes[id] === form) Tela.showForm(id, true);
            }, Tela.afterLoad);
          },
          { once: true },
        );
        return;
      }
      form.style.display = visible ? 'block' : 'none';
      // What the page showed while the program loaded makes way for the form.
      var loading = visible && document.getElementById('tela-loading');
      if (loading) loading.remove();
      Tela.refit();
      if (!visible) return;
      // As a window manager makes a window that shows the active one.
      Tela.post({ kind: Tela.kind.activated, target: id });
    },
    cancelTimer: function (id) {
      var timer = Tela.timers[id];
      clearTimeout(timer.handle);
      timer.handle = 0;
      timer.pending = false;
      Tela.queue = Tela.queue.filter(function (e) {
        return !(e.kind === Tela.kind.timer && e.target === id);
      });
    },
    // Writes an event where web_native.h's struct Event lies.
    store: function (event, out) {
      var at = out >> 2;
      HEAP32[at] = event.kind;
      HEAP32[at + 1] = event.target;
      HEAP32[at + 2] = event.a || 0;
      HEAP32[at + 3] = event.b || 0;
      HEAP32[at + 4] = event.shift || 0;
      var text = event.text || [];
      for (var i = 0; i < 4; ++i) HEAP32[at + 5 + i] = i < text.length ? text[i] : 0;
    },
    // The Win32 virtual-key code of a key press. Chromium, Firefox and Safari
    // all give it as keyCode for the keys a game uses.
    virtualKey: function (e) {
      return e.keyCode || 0;
    },
    // What the key press typed, before the layer's rule of which presses type
    // anything: the character itself, or the control character of the keys
    // Windows types one for. The platform's own text, as X11 gives it.
    typedText: function (e) {
      if (e.metaKey) return [];
      var named = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };
      if (named[e.key] !== undefined) return [named[e.key]];
      var chars = Array.from(e.key);
      if (chars.length !== 1) return [];
      return [chars[0].codePointAt(0)];
    },
    // The classic scheme's colours arrive as 0xBBGGRR.
    css: function (color) {
      var r = color & 255,
        g = (color >> 8) & 255,
        b = (color >> 16) & 255;
      return 'rgb(' + r + ',' + g + ',' + b + ')';
    },
    move: function (element, left, top) {
      element.style.left = left + 'px';
      element.style.top = top + 'px';
    },
    resize: function (element, width, height) {
      element.style.width = width + 'px';
      element.style.height = height + 'px';
    },
    // The look of the classic controls, once for the page.
    style: function () {
      if (Tela.styled) return;
      Tela.styled = true;
      var text = [
        '.tela-form{position:relative;overflow:hidden;margin:0;user-select:none;-webkit-user-select:none}',
        '.tela-form>*{position:absolute;box-sizing:border-box;margin:0}',
        // The backing store is sized to the device pixels the canvas covers;
        // where the browser's snapping leaves it a fraction off, nearest
        // neighbour keeps every colour exact rather than blended.
        '.tela-grid{outline:none;touch-action:none;-webkit-touch-callout:none;image-rendering:pixelated}',
        '.tela-label{white-space:pre;line-height:normal;cursor:default}',
        '.tela-memo{resize:none;border:2px inset var(--tela-face);font:inherit}',
        '.tela-button,.tela-box-ok{font:inherit;color:var(--tela-text);background:var(--tela-face);border:none;padding:0;border-radius:0;',
        'box-shadow:inset -1px -1px var(--tela-dark-shadow),inset 1px 1px var(--tela-highlight),inset -2px -2px var(--tela-shadow),inset 2px 2px var(--tela-light)}',
        '.tela-button:active,.tela-box-ok:active{box-shadow:inset 1px 1px var(--tela-dark-shadow),inset -1px -1px var(--tela-highlight),inset 2px 2px var(--tela-shadow)}',
        '.tela-button:focus-visible,.tela-button:focus,.tela-box-ok:focus{outline:1px dotted var(--tela-text);outline-offset:-4px}',
        '.tela-box{padding:0;border:none;background:var(--tela-face);color:var(--tela-text);min-width:160px;',
        'box-shadow:inset -1px -1px var(--tela-dark-shadow),inset 1px 1px var(--tela-light),inset -2px -2px var(--tela-shadow),inset 2px 2px var(--tela-highlight)}',
        '.tela-box::backdrop{background:transparent}',
        '.tela-box-caption{margin:3px 3px 0;height:18px;padding:0 4px;line-height:18px;font-weight:bold;color:var(--tela-selection-text);',
        'background:linear-gradient(to right,var(--tela-selection),#a6caf0);white-space:pre}',
        '.tela-box-text{margin:0;padding:18px 24px 14px;white-space:pre}',
        '.tela-box-buttons{text-align:center;padding:0 12px 12px}',
        '.tela-box-ok{width:75px;height:23px}',
        // A finger needs more room than the button's drawn face.
        '@media (pointer:coarse){.tela-button::after{content:"";position:absolute;inset:-10px}}',
        '.tela-ended{font:13px sans-serif;margin:8px}',
      ].join('');
      // Where the page has a style sheet of its own (tela.html does), the
      // rules go at its start: a host's style-src that would refuse a
      // <style> element leaves a sheet's rules alone, and the page's own
      // rules and those that come later still win over these.
      var own = Array.prototype.find.call(document.styleSheets, function (sheet) {
        try {
          return sheet.cssRules && !sheet.disabled;
        } catch (e) {
          return false;
        }
      });
      if (own && typeof CSSStyleSheet === 'function') {
        try {
          var parsed = new CSSStyleSheet();
          parsed.replaceSync(text);
          Array.prototype.forEach.call(parsed.cssRules, function (rule, i) {
            own.insertRule(rule.cssText, i);
          });
          return;
        } catch (e) {
          // A browser without constructable sheets: the element below.
        }
      }
      var sheet = document.createElement('style');
      sheet.textContent = text;
      document.head.appendChild(sheet);
    },
    utf8: function (pointer, length) {
      return UTF8ToString(pointer, length);
    },
    // Where the page asks for it (tela.html does), shrinks the visible form
    // as a whole where it does not fit the viewport, keeping the page's
    // margin, and gives its grids backing stores at the ratio that results.
    refit: function () {
      if (typeof Module === 'undefined' || !Module.telaFitViewport) return;
      var root = Tela.root;
      var form = null;
      Tela.nodes.forEach(function (node) {
        if (node && node.classList && node.classList.contains('tela-form') && node.style.display !== 'none')
          form = node;
      });
      var fit = 1;
      if (form) {
        var width = parseFloat(form.style.width) || 0;
        var height = parseFloat(form.style.height) || 0;
        var box = root.getBoundingClientRect();
        var left = box.left + window.scrollX;
        var top = box.top + window.scrollY;
        // The layout viewport's room: a pinch zoom, which only moves the
        // visual one, enlarges the form as it should.
        var roomX = document.documentElement.clientWidth - 2 * left;
        var roomY = document.documentElement.clientHeight - top - left;
        if (width > 0 && height > 0) fit = Math.min(1, roomX / width, roomY / height);
        if (!(fit > 0)) fit = 1;
        // Zooming in never makes the form smaller on the screen, since a
        // player zooms to enlarge it: past the ratio the page opened at it
        // keeps its whole size and the page scrolls; below it, a step in
        // keeps at least the size the last one had. A phone's first fit, and
        // a window made smaller, still shrink it.
        var ratio = window.devicePixelRatio || 1;
        if (Tela.openedAt === null) Tela.openedAt = Tela.lastRatio = ratio;
        if (ratio > Tela.openedAt * 1.001) fit = 1;
        else if (ratio > Tela.lastRatio * 1.001) fit = Math.max(fit, Math.min(1, (Tela.fit * Tela.lastRatio) / ratio));
        Tela.lastRatio = ratio;
        if (fit < 1) {
          form.style.transform = 'scale(' + fit + ')';
          form.style.transformOrigin = '0 0';
          root.style.width = width * fit + 'px';
          root.style.height = height * fit + 'px';
          root.style.overflow = 'hidden';
        } else {
          form.style.transform = root.style.width = root.style.height = root.style.overflow = '';
        }
      } else {
        root.style.width = root.style.height = root.style.overflow = '';
      }
      Tela.fit = fit;
      for (var id in Tela.grids) Tela.rescale(Tela.grids[id]);
    },
    // The backing store's size for the device pixels the grid covers.
    backing: function (grid) {
      var canvas = grid.canvas,
        ratio = (window.devicePixelRatio || 1) * Tela.fit;
      var size = [Math.round(grid.width * ratio), Math.round(grid.height * ratio)];
      // A form shrunk to fit puts the canvas at a fraction of a device
      // pixel: the store takes the whole device pixels it covers there.
      if ((Tela.fit !== 1 || ratio % 1 !== 0) && grid.width > 0 && grid.height > 0) {
        var r = canvas.getBoundingClientRect(),
          dpr = window.devicePixelRatio || 1;
        if (r.width > 0 && r.height > 0) {
          size = [
            Math.round(r.right * dpr) - Math.round(r.left * dpr),
            Math.round(r.bottom * dpr) - Math.round(r.top * dpr),
          ];
        }
      }
      return size;
    },
    // A new device pixel ratio, or a new fit: a new backing store, painted whole.
    rescale: function (grid) {
      var size = Tela.backing(grid);
      if (size[0] === grid.canvas.width && size[1] === grid.canvas.height) return;
      Tela.size(grid, grid.width, grid.height);
      Tela.post({ kind: Tela.kind.rescaled, target: grid.id });
    },
    size: function (grid, width, height) {
      var canvas = grid.canvas;
      grid.width = width;
      grid.height = height;
      var size = Tela.backing(grid);
      canvas.width = size[0];
      canvas.height = size[1];
      // The store's own pixels per 96-ppi pixel, across and down: each edge
      // a paint gives is rounded to a whole device pixel with these, so that
      // a line or a square never falls between two and blends.
      grid.sx = width > 0 ? canvas.width / width : 1;
      grid.sy = height > 0 ? canvas.height / height : 1;
      Tela.resize(canvas, width, height);
      // A new size resets the context's state, the font with it, and
      // leaves no line of a paint to draw again.
      grid.context = canvas.getContext('2d', { alpha: false });
      grid.lines = [];
      if (grid.font) grid.context.font = grid.font;
    },
    // Client coordinates of a grid in its backing store's pixels.
    px: function (grid, x) {
      return Math.round((x + Tela.gridEdge) * grid.sx);
    },
    py: function (grid, y) {
      return Math.round((y + Tela.gridEdge) * grid.sy);
    },
    // A line one form pixel thick keeps a device pixel wherever the form is
    // drawn smaller than its 96-ppi size (a narrow window, a zoom below
    // 100 %), where its two edges round to the same one: the last device
    // pixel before what follows it, which a paint of the cell after it never
    // covers.
    fillSnapped: function (grid, left, top, width, height) {
      var x = Tela.px(grid, left),
        y = Tela.py(grid, top);
      var right = Tela.px(grid, left + width),
        bottom = Tela.py(grid, top + height);
      if (width === 1 && right <= x) x = right - 1;
      if (height === 1 && bottom <= y) y = bottom - 1;
      grid.context.fillRect(x, y, right - x, bottom - y);
    },
    // Where the page maps touches to keys (tela.html does), a swipe on the
    // board types the key of its direction and a tap the one that stops, as
    // the keyboard would.
    touchKey: function (grid, dx, dy) {
      var keys = (typeof Module !== 'undefined' && Module.telaTouchKeys) || null;
      if (!keys) return;
      var far = Math.max(Math.abs(dx), Math.abs(dy)) >= Tela.swipeMin;
      var which = !far ? 'tap' : Math.abs(dx) > Math.abs(dy) ? (dx < 0 ? 'left' : 'right') : dy < 0 ? 'up' : 'down';
      var ch = keys[which];
      if (!ch) return;
      var code = ch.codePointAt(0);
      var upper = ch.toUpperCase();
      Tela.post({
        kind: Tela.kind.keyDown,
        target: grid.id,
        a: upper.length === 1 ? upper.charCodeAt(0) : 0,
        shift: 0,
        text: [code],
      });
    },
    ring: function (timer) {
      timer.dueAt = performance.now() + timer.left;
      timer.handle = setTimeout(function () {
        timer.handle = 0;
        timer.pending = false;
        Tela.post({ kind: Tela.kind.timer, target: timer.id });
      }, timer.left);
    },
    // The page's clock, the one the program keeps its timers' cadence on: it
    // stands still while the page is hidden.
    now: function () {
      var now = performance.now();
      return now - Tela.hiddenFor - (Tela.hiddenAt === null ? 0 : now - Tela.hiddenAt);
    },
    hiddenAt: null,
    hiddenFor: 0,
    // Hidden, an alarm keeps what was left of its wait; shown again, it waits
    // that much more: no tick is lost and none comes in a burst.
    hide: function (hidden) {
      var now = performance.now();
      if (hidden === (Tela.hiddenAt !== null)) return;
      if (hidden) {
        Tela.hiddenAt = now;
      } else {
        Tela.hiddenFor += now - Tela.hiddenAt;
        Tela.hiddenAt = null;
      }
      for (var id in Tela.timers) {
        var timer = Tela.timers[id];
        if (!timer.pending) continue;
        if (hidden) {
          clearTimeout(timer.handle);
          timer.handle = 0;
          timer.left = Math.max(0, timer.dueAt - now);
        } else {
          Tela.ring(timer);
        }
      }
    },
  },

  // One of the numbers both sides share, by name; a colour of the scheme
  // becomes a custom property of the page's style (--tela-face, ...).
  tela_web_constant: function (group, groupLength, name, nameLength, value) {
    var where = Tela.utf8(group, groupLength),
      what = Tela.utf8(name, nameLength);
    if (where === 'kind' || where === 'bit') Tela[where][what] = value;
    else if (where === 'colour') document.documentElement.style.setProperty('--tela-' + what, Tela.css(value));
    else Tela[what] = value;
  },

  tela_web_now: function () {
    return Tela.now();
  },

  tela_web_start: function () {
    Tela.root = document.getElementById('tela') || document.body;
    Tela.style();
    var visibleForms = function () {
      return Tela.nodes
        .map(function (node, id) {
          return node && node.classList && node.classList.contains('tela-form') && node.style.display !== 'none'
            ? id
            : 0;
        })
        .filter(function (id) {
          return id;
        });
    };
    window.addEventListener('focus', function () {
      visibleForms().forEach(function (id) {
        Tela.post({ kind: Tela.kind.activated, target: id });
      });
    });
    // As on the desktop, a click on what takes no focus (a label, the form's
    // face, the page around it) leaves the focus where it was, so that the
    // keys still go to the game.
    document.addEventListener('mousedown', function (e) {
      if (!e.target.closest || !e.target.closest('button, textarea, input, select, a, canvas, dialog'))
        e.preventDefault();
    });
    window.addEventListener('resize', Tela.refit);
    // A page nobody can see is a game nobody can play: its timers stop while
    // it is hidden and go on from where they were when it shows again.
    document.addEventListener('visibilitychange', function () {
      Tela.hide(document.visibilityState === 'hidden');
    });
    Tela.hide(document.visibilityState === 'hidden');
  },

  // Suspends the program until there is an event, then writes it to `out`.
  tela_web_wait__deps: ['$Asyncify'],
  tela_web_wait: function (out) {
    if (Tela.queue.length) {
      Tela.store(Tela.queue.shift(), out);
      return;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      Tela.wake = function () {
        Tela.store(Tela.queue.shift(), out);
        wakeUp();
      };
    });
  },

  tela_web_end: function (message, length, link, linkLength) {
    var line = document.createElement('p');
    line.className = 'tela-ended';
    line.appendChild(document.createTextNode(Tela.utf8(message, length) + ' '));
    if (linkLength > 0) {
      var again = document.createElement('a');
      again.textContent = Tela.utf8(link, linkLength);
      // Relative to the page's own address, whatever that looks like: a path
      // of "//tela.html" taken as it is would name another host.
      again.href = './' + location.pathname.split('/').pop() + location.search;
      line.appendChild(again);
    }
    Tela.root.appendChild(line);
  },

  // --- The form -----------------------------------------------------------------

  tela_web_form_create: function (id) {
    var form = document.createElement('div');
    form.className = 'tela-form';
    form.style.display = 'none';
    // A window that takes its keys itself is an application to a screen
    // reader, named as the window: Orca then stays in its focus mode there,
    // from the first key on, so that the steering keys and the arrows are
    // the program's, never its browse mode's; and a board met as a
    // document's table would be read a whole row at a time.
    form.setAttribute('role', 'application');
    // Tab belongs to the layer's focus chain, from whichever control has it.
    form.addEventListener('keydown', function (e) {
      if (e.key !== 'Tab') return;
      e.preventDefault();
      Tela.post({ kind: Tela.kind.tab, target: id, a: e.shiftKey ? 1 : 0 });
    });
    Tela.nodes[id] = form;
    // Before the live regions, which a reader that reads the page through
    // would otherwise meet first.
    Tela.root.insertBefore(form, Tela.root.querySelector('.tela-live'));
  },

  tela_web_form_show: function (id, visible) {
    Tela.showForm(id, visible);
  },

  tela_web_form_activate: function (id) {
    window.focus();
    Tela.post({ kind: Tela.kind.activated, target: id });
  },

  // The caption names the form too, where it has no accessible name of its own.
  tela_web_form_caption: function (id, pointer, length) {
    var caption = Tela.utf8(pointer, length);
    document.title = caption;
    var form = Tela.nodes[id];
    if (form && !form.telaName) form.setAttribute('aria-label', caption);
  },

  tela_web_form_client: function (id, width, height) {
    Tela.resize(Tela.nodes[id], width, height);
    Tela.refit();
  },

  tela_web_form_color: function (id, color) {
    Tela.nodes[id].style.background = Tela.css(color);
  },

  // --- Children -------------------------------------------------------------------

  tela_web_destroy: function (id) {
    var node = Tela.nodes[id];
    delete Tela.nodes[id];
    delete Tela.grids[id];
    Tela.queue = Tela.queue.filter(function (e) {
      return e.target !== id;
    });
    if (node && node.remove) node.remove();
    if (node && node.classList && node.classList.contains('tela-form')) Tela.refit();
  },

  tela_web_bounds: function (id, left, top, width, height) {
    Tela.move(Tela.nodes[id], left, top);
    Tela.resize(Tela.nodes[id], width, height);
  },

  tela_web_move: function (id, left, top) {
    Tela.move(Tela.nodes[id], left, top);
  },

  tela_web_visible: function (id, visible) {
    Tela.nodes[id].style.display = visible ? '' : 'none';
  },

  tela_web_focus: function (id) {
    var node = Tela.nodes[id];
    if (node && node.isConnected) node.focus({ preventScroll: true });
  },

  tela_web_font: function (id, family, familyLength, size, color) {
    var s = Tela.nodes[id].style;
    s.fontFamily = Tela.utf8(family, familyLength);
    s.fontSize = size + 'px';
    s.color = Tela.css(color);
  },

  tela_web_text: function (id, pointer, length) {
    Tela.nodes[id].textContent = Tela.utf8(pointer, length);
  },

  tela_web_label_create: function (form, id) {
    var label = document.createElement('span');
    label.className = 'tela-label';
    Tela.nodes[id] = label;
    Tela.nodes[form].appendChild(label);
  },

  // The label's own size, as its text lays out.
  tela_web_measure: function (id, out) {
    // A label that is not laid out (its form hidden) has no size yet.
    var label = Tela.nodes[id];
    var box = label.isConnected && label.offsetParent !== null ? label.getBoundingClientRect() : null;
    // Where the form is shrunk to fit, the label's own size is the one before.
    var unfit = function (v) {
      return Math.ceil(v / Tela.fit - 1e-3);
    };
    HEAP32[out >> 2] = box ? unfit(box.width) : 0;
    HEAP32[(out >> 2) + 1] = box ? unfit(box.height) : 0;
  },

  tela_web_button_create: function (form, id) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'tela-button';
    button.addEventListener('click', function () {
      Tela.post({ kind: Tela.kind.click, target: id });
    });
    button.addEventListener('focus', function () {
      Tela.post({ kind: Tela.kind.focus, target: id });
    });
    Tela.nodes[id] = button;
    Tela.nodes[form].appendChild(button);
  },

  tela_web_memo_create: function (form, id) {
    var memo = document.createElement('textarea');
    memo.className = 'tela-memo';
    memo.spellcheck = false;
    memo.addEventListener('focus', function () {
      Tela.post({ kind: Tela.kind.focus, target: id });
    });
    Tela.nodes[id] = memo;
    Tela.nodes[form].appendChild(memo);
  },

  tela_web_memo_lines: function (id, pointer, length, append) {
    var memo = Tela.nodes[id];
    var text = Tela.utf8(pointer, length);
    memo.value = append && memo.value.length ? memo.value + '\n' + text : text;
  },

  tela_web_memo_scroll_bar: function (id, on) {
    Tela.nodes[id].style.overflowY = on ? 'scroll' : 'hidden';
  },

  // --- The grid -------------------------------------------------------------------

  tela_web_grid_create: function (form, id) {
    var canvas = document.createElement('canvas');
    canvas.className = 'tela-grid';
    canvas.tabIndex = 0;
    var grid = { id: id, canvas: canvas, width: 0, height: 0, sx: 1, sy: 1, context: null, font: '', ascent: 0 };
    var held = false;
    // The fingers on the board, by pointer id, and the gesture they make:
    // the first finger steers; a gesture ends when the last one lifts.
    var fingers = {};
    var gesture = null;
    // How far a finger has gone, in the form's own pixels.
    var travel = function (finger, e) {
      var r = canvas.getBoundingClientRect();
      var scale = r.width > 0 ? grid.width / r.width : 1;
      return { dx: (e.clientX - finger.x) * scale, dy: (e.clientY - finger.y) * scale };
    };
    var far = function (t) {
      return Math.max(Math.abs(t.dx), Math.abs(t.dy)) >= Tela.swipeMin;
    };
    var at = function (e) {
      var r = canvas.getBoundingClientRect();
      // Client coordinates of the grid: inside its edge, and in the form's
      // own pixels where the form is shrunk to fit.
      var sx = r.width > 0 ? grid.width / r.width : 1;
      var sy = r.height > 0 ? grid.height / r.height : 1;
      return {
        x: Math.floor((e.clientX - r.left) * sx) - Tela.gridEdge,
        y: Math.floor((e.clientY - r.top) * sy) - Tela.gridEdge,
      };
    };
    canvas.addEventListener('keydown', function (e) {
      if (e.key === 'Tab') return;
      // The arrows move the current cell, and neither they nor the other keys
      // that scroll the page may scroll it. Every other key stays the
      // browser's as well (F5, Ctrl+R, Ctrl+W), as the desktop's do.
      var scrolls = /^(Arrow|Page)|^(Home|End| )$/.test(e.key);
      if (e.key.startsWith('Arrow') || (scrolls && !(e.ctrlKey || e.altKey || e.metaKey))) e.preventDefault();
      Tela.post({
        kind: Tela.kind.keyDown,
        target: id,
        a: Tela.virtualKey(e),
        shift: Tela.shift(e),
        text: Tela.typedText(e),
      });
    });
    canvas.addEventListener('contextmenu', function (e) {
      e.preventDefault();
    });
    canvas.addEventListener('pointerdown', function (e) {
      // A finger steers rather than points: its gesture becomes a key.
      if (e.pointerType === 'touch') {
        fingers[e.pointerId] = { x: e.clientX, y: e.clientY };
        if (!gesture) {
          gesture = { steering: e.pointerId, others: false, crowded: false, spent: false };
          canvas.focus({ preventScroll: true });
        } else {
          gesture.others = true;
        }
        return;
      }
      if (e.button !== 0) return;
      held = true;
      canvas.setPointerCapture(e.pointerId);
      var p = at(e);
      Tela.post({ kind: Tela.kind.mouseDown, target: id, a: p.x, b: p.y, shift: Tela.shift(e) });
    });
    canvas.addEventListener('pointermove', function (e) {
      if (e.pointerType === 'touch') {
        // Another finger that moves (a pinch, a swipe of two) makes the
        // gesture one that is not the game's.
        var finger = fingers[e.pointerId];
        if (!finger) return;
        finger.last = { clientX: e.clientX, clientY: e.clientY };
        if (gesture && e.pointerId !== gesture.steering && far(travel(finger, e))) gesture.crowded = true;
        return;
      }
      var p = at(e);
      Tela.post({
        kind: Tela.kind.mouseMove,
        target: id,
        a: p.x,
        b: p.y,
        shift: Tela.shift(e) | (held ? Tela.bit.left : 0),
      });
    });
    var release = function (e) {
      if (e.pointerType === 'touch') {
        var finger = fingers[e.pointerId];
        delete fingers[e.pointerId];
        if (!gesture || !finger) return;
        var moved = travel(finger, e);
        if (e.pointerId !== gesture.steering) {
          if (far(moved)) gesture.crowded = true;
        } else if (!gesture.spent) {
          gesture.spent = true;
          // The steering finger's swipe counts whichever finger lifts first,
          // unless another one moved too; a tap only where it was alone.
          for (var other in fingers) {
            var rest = fingers[other];
            if (rest.last && far(travel(rest, rest.last))) gesture.crowded = true;
          }
          var tap = !far(moved);
          if (e.type === 'pointerup' && !gesture.crowded && !(tap && gesture.others))
            Tela.touchKey(grid, moved.dx, moved.dy);
        }
        if (Object.keys(fingers).length === 0) gesture = null;
        return;
      }
      if (!held) return;
      held = false;
      var p = at(e);
      Tela.post({ kind: Tela.kind.mouseUp, target: id, a: p.x, b: p.y, shift: Tela.shift(e) });
    };
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    canvas.addEventListener('focus', function () {
      Tela.post({ kind: Tela.kind.focus, target: id });
    });
    // A new device pixel ratio (a zoom, a move to another screen) needs a new
    // backing store, painted whole.
    var watch = function () {
      var query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener(
        'change',
        function () {
          if (!Tela.grids[id]) return;
          Tela.rescale(grid);
          watch();
        },
        { once: true },
      );
    };
    watch();
    Tela.grids[id] = grid;
    Tela.nodes[id] = canvas;
    Tela.size(grid, 0, 0);
    Tela.nodes[form].appendChild(canvas);
  },

  tela_web_grid_bounds: function (id, left, top, width, height) {
    var grid = Tela.grids[id];
    Tela.move(grid.canvas, left, top);
    if (grid.width !== width || grid.height !== height) Tela.size(grid, width, height);
    else Tela.rescale(grid);
  },

  // Every paint happens between these two, inside a rectangle in client
  // coordinates (the grid's sunken edge lies outside them, at -gridEdge) and
  // 96-ppi pixels. Rectangles are filled in the store's own pixels, their
  // edges rounded to whole ones; text is drawn at the store's scale.
  tela_web_paint_begin: function (id, left, top, right, bottom) {
    var grid = Tela.grids[id];
    var c = grid.context;
    c.save();
    // The font is the canvas's state, which the restore after each paint
    // takes back with the clip: each paint starts with the one last set.
    if (grid.font) c.font = grid.font;
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.beginPath();
    var x = Tela.px(grid, left),
      y = Tela.py(grid, top);
    c.rect(x, y, Tela.px(grid, right) - x, Tela.py(grid, bottom) - y);
    c.clip();
  },

  tela_web_paint_end: function (id) {
    var grid = Tela.grids[id];
    // Drawn smaller than 96 ppi, a cell may reach over the device pixel its
    // line kept: the lines of this paint go over the cells again.
    grid.lines.forEach(function (line) {
      grid.context.fillStyle = line[4];
      Tela.fillSnapped(grid, line[0], line[1], line[2], line[3]);
    });
    grid.lines = [];
    grid.context.restore();
  },

  tela_web_fill: function (id, left, top, width, height, color) {
    var grid = Tela.grids[id];
    var style = Tela.css(color);
    grid.context.fillStyle = style;
    Tela.fillSnapped(grid, left, top, width, height);
    if ((width === 1 && grid.sx < 1) || (height === 1 && grid.sy < 1))
      grid.lines.push([left, top, width, height, style]);
  },

  tela_web_canvas_font: function (id, font, fontLength) {
    var grid = Tela.grids[id];
    var c = grid.context;
    grid.font = Tela.utf8(font, fontLength);
    c.font = grid.font;
    grid.ascent = Math.round(c.measureText('X').fontBoundingBoxAscent);
  },

  // (x, y) is the top left of the text's line, as the classic canvas has it;
  // the browser draws from the baseline, the font's ascent lower.
  tela_web_draw_text: function (id, x, y, pointer, length, color) {
    var grid = Tela.grids[id];
    var c = grid.context;
    // The text's origin on a whole device pixel, so that one text looks the
    // same in every cell at any ratio, as on the desktop.
    c.setTransform(grid.sx, 0, 0, grid.sy, Tela.px(grid, x), Tela.py(grid, y));
    c.fillStyle = Tela.css(color);
    c.fillText(Tela.utf8(pointer, length), 0, grid.ascent);
    c.setTransform(1, 0, 0, 1, 0, 0);
  },

  // The classic focus frame: every other pixel along the inside edge inverted,
  // so that drawing it twice takes it away.
  tela_web_focus_frame: function (id, left, top, right, bottom) {
    var grid = Tela.grids[id];
    var c = grid.context;
    c.save();
    c.globalCompositeOperation = 'difference';
    c.fillStyle = '#ffffff';
    var dot = function (x, y) {
      if ((x + y) % 2 === 0) Tela.fillSnapped(grid, x, y, 1, 1);
    };
    for (var x = left; x < right; ++x) {
      dot(x, top);
      if (bottom - 1 !== top) dot(x, bottom - 1);
    }
    for (var y = top + 1; y < bottom - 1; ++y) {
      dot(left, y);
      if (right - 1 !== left) dot(right - 1, y);
    }
    c.restore();
  },

  // --- The timer ------------------------------------------------------------------

  tela_web_timer_create: function (id) {
    Tela.timers[id] = { id: id, handle: 0, pending: false, left: 0, dueAt: 0 };
  },

  // One ring, `delay` ms from now; the program keeps the cadence and arms the
  // next. A ring of an alarm set before is not delivered after a new one.
  tela_web_timer_arm: function (id, delay) {
    Tela.cancelTimer(id);
    var timer = Tela.timers[id];
    timer.pending = true;
    timer.left = Math.max(0, delay);
    if (Tela.hiddenAt === null) Tela.ring(timer);
  },

  tela_web_timer_cancel: function (id) {
    Tela.cancelTimer(id);
  },

  tela_web_timer_destroy: function (id) {
    var timer = Tela.timers[id];
    if (timer) clearTimeout(timer.handle);
    delete Tela.timers[id];
    Tela.queue = Tela.queue.filter(function (e) {
      return e.target !== id;
    });
  },

  // --- The message box --------------------------------------------------------------

  // A box with one OK button over the page, which takes no other input while
  // it is open. OK, Return or Space on OK, and Escape close it.
  tela_web_box_open: function (id, text, textLength, caption, captionLength, owner) {
    var box = document.createElement('dialog');
    box.className = 'tela-box';
    box.setAttribute('aria-labelledby', 'tela-box-caption-' + id);
    var title = document.createElement('div');
    title.className = 'tela-box-caption';
    title.id = 'tela-box-caption-' + id;
    title.textContent = Tela.utf8(caption, captionLength);
    var message = document.createElement('p');
    message.className = 'tela-box-text';
    message.id = 'tela-box-text-' + id;
    box.setAttribute('aria-describedby', message.id);
    message.textContent = Tela.utf8(text, textLength);
    var buttons = document.createElement('div');
    buttons.className = 'tela-box-buttons';
    var ok = document.createElement('button');
    ok.type = 'button';
    ok.className = 'tela-box-ok';
    ok.textContent = 'OK';
    ok.addEventListener('click', function () {
      box.close();
    });
    buttons.appendChild(ok);
    box.append(title, message, buttons);
    var form = Tela.nodes[owner];
    if (form && form.style) box.style.font = getComputedStyle(form).font;
    box.addEventListener('close', function () {
      Tela.post({ kind: Tela.kind.boxClosed, target: id });
    });
    // As on the desktop, a click beside the OK button, or on the page behind
    // the box, leaves the focus on OK, so that Return and Space still answer.
    box.addEventListener('mousedown', function (e) {
      if (e.target !== ok) e.preventDefault();
    });
    // A modal box keeps the focus: Tab and Shift+Tab go round its own
    // buttons (a browser would let them out to the page or its own bar),
    // and Return closes it wherever in it the focus is.
    box.addEventListener('keydown', function (e) {
      if (e.key === 'Tab') {
        e.preventDefault();
        var stops = [].slice.call(box.querySelectorAll('button'));
        var at = stops.indexOf(document.activeElement);
        var next = at < 0 ? 0 : (at + (e.shiftKey ? stops.length - 1 : 1)) % stops.length;
        stops[next].focus();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        box.close();
      }
    });
    // Nor does the focus leave it another way while it is open (a click on
    // the page's margin, a reader moving it): it comes back to OK.
    box.addEventListener('focusout', function (e) {
      if (box.open && e.relatedTarget && !box.contains(e.relatedTarget)) ok.focus();
    });
    Tela.nodes[id] = box;
    (Tela.root || document.body).appendChild(box);
    box.showModal();
    ok.focus();
  },
};

autoAddDeps(TelaGlue, '$Tela');
mergeInto(LibraryManager.library, TelaGlue);
