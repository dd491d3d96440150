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
    // The event kinds, as web_native.h numbers them.
    kind: {timer: 1, keyDown: 2, mouseDown: 3, mouseMove: 4, mouseUp: 5, focus: 6, click: 7, tab: 8,
           activated: 9, boxClosed: 10, rescaled: 11},
    shift: function(e) {
      return (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.ctrlKey ? 4 : 0);
    },
    post: function(event) {
      var queue = Tela.queue;
      // Like the desktop's mouse moves and timer messages, a move or a tick
      // waiting in the queue is not queued twice: the latest move stands for
      // all, one tick for the ones the program was too busy to take.
      var last = queue.length ? queue[queue.length - 1] : null;
      if (event.kind === Tela.kind.mouseMove && last && last.kind === event.kind && last.target === event.target) {
        queue[queue.length - 1] = event;
      } else if (event.kind === Tela.kind.timer &&
                 queue.some(function(e) { return e.kind === event.kind && e.target === event.target; })) {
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
    cancelTimer: function(id) {
      var timer = Tela.nodes[id];
      clearTimeout(timer.handle);
      timer.handle = 0;
      Tela.queue = Tela.queue.filter(function(e) { return !(e.kind === Tela.kind.timer && e.target === id); });
    },
    // Writes an event where web_native.h's struct Event lies.
    store: function(event, out) {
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
    virtualKey: function(e) {
      return e.keyCode || 0;
    },
    // What the key press typed, before the layer's rule of which presses type
    // anything: the character itself, or the control character of the keys
    // Windows types one for. The platform's own text, as X11 gives it.
    typedText: function(e) {
      if (e.metaKey) return [];
      var named = {Enter: 13, Backspace: 8, Escape: 27, Tab: 9};
      if (named[e.key] !== undefined) return [named[e.key]];
      var chars = Array.from(e.key);
      if (chars.length !== 1) return [];
      return [chars[0].codePointAt(0)];
    },
    // The classic scheme's colours arrive as 0xBBGGRR.
    css: function(color) {
      var r = color & 255, g = (color >> 8) & 255, b = (color >> 16) & 255;
      return 'rgb(' + r + ',' + g + ',' + b + ')';
    },
    move: function(element, left, top) {
      element.style.left = left + 'px';
      element.style.top = top + 'px';
    },
    resize: function(element, width, height) {
      element.style.width = width + 'px';
      element.style.height = height + 'px';
    },
    // The look of the classic controls, once for the page.
    style: function() {
      if (document.getElementById('tela-style')) return;
      var sheet = document.createElement('style');
      sheet.id = 'tela-style';
      sheet.textContent = [
        '.tela-form{position:relative;overflow:hidden;margin:0;user-select:none;-webkit-user-select:none}',
        '.tela-form>*{position:absolute;box-sizing:border-box;margin:0}',
        '.tela-grid{outline:none;touch-action:none}',
        '.tela-label{white-space:pre;line-height:normal;cursor:default}',
        '.tela-memo{resize:none;border:2px inset #d4d0c8;font:inherit}',
        '.tela-button,.tela-box-ok{font:inherit;color:#000;background:#d4d0c8;border:none;padding:0;border-radius:0;',
        'box-shadow:inset -1px -1px #404040,inset 1px 1px #fff,inset -2px -2px #808080,inset 2px 2px #d4d0c8}',
        '.tela-button:active,.tela-box-ok:active{box-shadow:inset 1px 1px #404040,inset -1px -1px #fff,inset 2px 2px #808080}',
        '.tela-button:focus-visible,.tela-button:focus,.tela-box-ok:focus{outline:1px dotted #000;outline-offset:-4px}',
        '.tela-box{padding:0;border:none;background:#d4d0c8;color:#000;min-width:160px;',
        'box-shadow:inset -1px -1px #404040,inset 1px 1px #d4d0c8,inset -2px -2px #808080,inset 2px 2px #fff}',
        '.tela-box::backdrop{background:transparent}',
        '.tela-box-caption{margin:3px 3px 0;height:18px;padding:0 4px;line-height:18px;font-weight:bold;color:#fff;',
        'background:linear-gradient(to right,#0a246a,#a6caf0);white-space:pre}',
        '.tela-box-text{margin:0;padding:18px 24px 14px;white-space:pre}',
        '.tela-box-buttons{text-align:center;padding:0 12px 12px}',
        '.tela-box-ok{width:75px;height:23px}',
        '.tela-ended{font:13px sans-serif;margin:8px}'
      ].join('');
      document.head.appendChild(sheet);
    },
    utf8: function(pointer, length) {
      return UTF8ToString(pointer, length);
    },
  },

  tela_web_start: function() {
    Tela.root = document.getElementById('tela') || document.body;
    Tela.style();
    window.addEventListener('focus', function() {
      Tela.nodes.forEach(function(node, id) {
        if (node && node.classList && node.classList.contains('tela-form') && node.style.display !== 'none')
          Tela.post({kind: Tela.kind.activated, target: id});
      });
    });
  },

  // Suspends the program until there is an event, then writes it to `out`.
  tela_web_wait__deps: ['$Asyncify'],
  tela_web_wait: function(out) {
    if (Tela.queue.length) {
      Tela.store(Tela.queue.shift(), out);
      return;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      Tela.wake = function() {
        Tela.store(Tela.queue.shift(), out);
        wakeUp();
      };
    });
  },

  tela_web_end: function(message, length, link, linkLength) {
    var line = document.createElement('p');
    line.className = 'tela-ended';
    line.appendChild(document.createTextNode(Tela.utf8(message, length) + ' '));
    var again = document.createElement('a');
    again.textContent = Tela.utf8(link, linkLength);
    again.href = location.pathname + location.search;
    line.appendChild(again);
    Tela.root.appendChild(line);
  },

  // --- The form -----------------------------------------------------------------

  tela_web_form_create: function(id) {
    var form = document.createElement('div');
    form.className = 'tela-form';
    form.style.display = 'none';
    // Tab belongs to the layer's focus chain, from whichever control has it.
    form.addEventListener('keydown', function(e) {
      if (e.key !== 'Tab') return;
      e.preventDefault();
      Tela.post({kind: Tela.kind.tab, target: id, a: e.shiftKey ? 1 : 0});
    });
    Tela.nodes[id] = form;
    Tela.root.appendChild(form);
  },

  tela_web_form_show: function(id, visible) {
    var form = Tela.nodes[id];
    form.style.display = visible ? 'block' : 'none';
    // As a window manager makes a window that shows the active one.
    if (visible) Tela.post({kind: Tela.kind.activated, target: id});
  },

  tela_web_form_activate: function(id) {
    window.focus();
    Tela.post({kind: Tela.kind.activated, target: id});
  },

  tela_web_form_caption: function(pointer, length) {
    document.title = Tela.utf8(pointer, length);
  },

  tela_web_form_client: function(id, width, height) {
    Tela.resize(Tela.nodes[id], width, height);
  },

  tela_web_form_color: function(id, color) {
    Tela.nodes[id].style.background = Tela.css(color);
  },

  // --- Children -------------------------------------------------------------------

  tela_web_destroy: function(id) {
    var node = Tela.nodes[id];
    delete Tela.nodes[id];
    Tela.queue = Tela.queue.filter(function(e) { return e.target !== id; });
    if (node && node.remove) node.remove();
  },

  tela_web_bounds: function(id, left, top, width, height) {
    Tela.move(Tela.nodes[id], left, top);
    Tela.resize(Tela.nodes[id], width, height);
  },

  tela_web_move: function(id, left, top) {
    Tela.move(Tela.nodes[id], left, top);
  },

  tela_web_visible: function(id, visible) {
    Tela.nodes[id].style.display = visible ? '' : 'none';
  },

  tela_web_focus: function(id) {
    var node = Tela.nodes[id];
    if (node && node.isConnected) node.focus({preventScroll: true});
  },

  tela_web_font: function(id, family, familyLength, size, color) {
    var s = Tela.nodes[id].style;
    s.fontFamily = Tela.utf8(family, familyLength);
    s.fontSize = size + 'px';
    s.color = Tela.css(color);
  },

  tela_web_text: function(id, pointer, length) {
    Tela.nodes[id].textContent = Tela.utf8(pointer, length);
  },

  tela_web_label_create: function(form, id) {
    var label = document.createElement('span');
    label.className = 'tela-label';
    Tela.nodes[id] = label;
    Tela.nodes[form].appendChild(label);
  },

  // The label's own size, as its text lays out.
  tela_web_measure: function(id, out) {
    // A label that is not laid out (its form hidden) has no size yet.
    var label = Tela.nodes[id];
    var box = label.isConnected && label.offsetParent !== null ? label.getBoundingClientRect() : null;
    HEAP32[out >> 2] = box ? Math.ceil(box.width) : 0;
    HEAP32[(out >> 2) + 1] = box ? Math.ceil(box.height) : 0;
  },

  tela_web_button_create: function(form, id) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'tela-button';
    button.addEventListener('click', function() { Tela.post({kind: Tela.kind.click, target: id}); });
    button.addEventListener('focus', function() { Tela.post({kind: Tela.kind.focus, target: id}); });
    Tela.nodes[id] = button;
    Tela.nodes[form].appendChild(button);
  },

  tela_web_memo_create: function(form, id) {
    var memo = document.createElement('textarea');
    memo.className = 'tela-memo';
    memo.spellcheck = false;
    memo.addEventListener('focus', function() { Tela.post({kind: Tela.kind.focus, target: id}); });
    Tela.nodes[id] = memo;
    Tela.nodes[form].appendChild(memo);
  },

  tela_web_memo_lines: function(id, pointer, length, append) {
    var memo = Tela.nodes[id];
    var text = Tela.utf8(pointer, length);
    memo.value = append && memo.value.length ? memo.value + '\n' + text : text;
  },

  tela_web_memo_scroll_bar: function(id, on) {
    Tela.nodes[id].style.overflowY = on ? 'scroll' : 'hidden';
  },

  // --- The grid -------------------------------------------------------------------

  tela_web_grid_create: function(form, id) {
    var canvas = document.createElement('canvas');
    canvas.className = 'tela-grid';
    canvas.tabIndex = 0;
    // A picture that takes the keys itself: to assistive technology, an
    // application of its own, as a custom-drawn control is on the desktop.
    canvas.setAttribute('role', 'application');
    canvas.setAttribute('aria-label', 'board');
    var held = false;
    var at = function(e) {
      var r = canvas.getBoundingClientRect();
      // Client coordinates of the grid: inside its two-pixel edge.
      return {x: Math.floor(e.clientX - r.left) - 2, y: Math.floor(e.clientY - r.top) - 2};
    };
    canvas.addEventListener('keydown', function(e) {
      if (e.key === 'Tab') return;
      // The arrows move the current cell, and neither they nor the other keys
      // that scroll the page may scroll it. Every other key stays the
      // browser's as well (F5, Ctrl+R, Ctrl+W), as the desktop's do.
      var scrolls = /^(Arrow|Page)|^(Home|End| )$/.test(e.key);
      if (e.key.startsWith('Arrow') || (scrolls && !(e.ctrlKey || e.altKey || e.metaKey))) e.preventDefault();
      Tela.post({kind: Tela.kind.keyDown, target: id, a: Tela.virtualKey(e), shift: Tela.shift(e),
                 text: Tela.typedText(e)});
    });
    canvas.addEventListener('pointerdown', function(e) {
      if (e.button !== 0) return;
      held = true;
      canvas.setPointerCapture(e.pointerId);
      var p = at(e);
      Tela.post({kind: Tela.kind.mouseDown, target: id, a: p.x, b: p.y, shift: Tela.shift(e)});
    });
    canvas.addEventListener('pointermove', function(e) {
      var p = at(e);
      Tela.post({kind: Tela.kind.mouseMove, target: id, a: p.x, b: p.y, shift: Tela.shift(e) | (held ? 8 : 0)});
    });
    var release = function(e) {
      if (!held) return;
      held = false;
      var p = at(e);
      Tela.post({kind: Tela.kind.mouseUp, target: id, a: p.x, b: p.y, shift: Tela.shift(e)});
    };
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    canvas.addEventListener('focus', function() { Tela.post({kind: Tela.kind.focus, target: id}); });
    canvas.telaScale = window.devicePixelRatio || 1;
    // A new device pixel ratio (a zoom, a move to another screen) needs a new
    // backing store, painted whole.
    var watch = function() {
      var query = matchMedia('(resolution: ' + canvas.telaScale + 'dppx)');
      query.addEventListener('change', function() {
        canvas.telaScale = window.devicePixelRatio || 1;
        canvas.telaSize(canvas.telaWidth, canvas.telaHeight);
        watch();
        Tela.post({kind: Tela.kind.rescaled, target: id});
      }, {once: true});
    };
    canvas.telaSize = function(width, height) {
      canvas.telaWidth = width;
      canvas.telaHeight = height;
      canvas.width = Math.round(width * canvas.telaScale);
      canvas.height = Math.round(height * canvas.telaScale);
      Tela.resize(canvas, width, height);
      // A new size resets the context's state; its font comes back with the
      // next paint.
      canvas.telaContext = canvas.getContext('2d', {alpha: false});
    };
    canvas.telaFontCss = '';
    canvas.telaAscent = 0;
    watch();
    Tela.nodes[id] = canvas;
    Tela.nodes[form].appendChild(canvas);
  },

  tela_web_grid_bounds: function(id, left, top, width, height) {
    var canvas = Tela.nodes[id];
    Tela.move(canvas, left, top);
    if (canvas.telaWidth !== width || canvas.telaHeight !== height) canvas.telaSize(width, height);
  },

  // Every paint happens between these two, inside a rectangle in client
  // coordinates (the grid's sunken edge lies outside them, at -2) and 96-ppi
  // pixels.
  tela_web_paint_begin: function(id, left, top, right, bottom) {
    var canvas = Tela.nodes[id];
    var c = canvas.telaContext;
    var scale = canvas.telaScale;
    c.setTransform(scale, 0, 0, scale, 0, 0);
    c.save();
    // The font is the canvas's state, which the restore after each paint
    // takes back with the clip, as a new backing store does: each paint
    // starts with the one last set.
    if (canvas.telaFontCss) c.font = canvas.telaFontCss;
    c.translate(2, 2);
    c.beginPath();
    c.rect(left, top, right - left, bottom - top);
    c.clip();
  },

  tela_web_paint_end: function(id) {
    Tela.nodes[id].telaContext.restore();
  },

  tela_web_fill: function(id, left, top, width, height, color) {
    var c = Tela.nodes[id].telaContext;
    c.fillStyle = Tela.css(color);
    c.fillRect(left, top, width, height);
  },

  tela_web_canvas_font: function(id, font, fontLength) {
    var canvas = Tela.nodes[id];
    var c = canvas.telaContext;
    canvas.telaFontCss = Tela.utf8(font, fontLength);
    c.font = canvas.telaFontCss;
    canvas.telaAscent = Math.round(c.measureText('X').fontBoundingBoxAscent);
  },

  // (x, y) is the top left of the text's line, as the classic canvas has it;
  // the browser draws from the baseline, the font's ascent lower.
  tela_web_draw_text: function(id, x, y, pointer, length, color) {
    var canvas = Tela.nodes[id];
    var c = canvas.telaContext;
    c.fillStyle = Tela.css(color);
    c.fillText(Tela.utf8(pointer, length), x, y + canvas.telaAscent);
  },

  // The classic focus frame: every other pixel along the inside edge inverted,
  // so that drawing it twice takes it away.
  tela_web_focus_frame: function(id, left, top, right, bottom) {
    var c = Tela.nodes[id].telaContext;
    c.save();
    c.globalCompositeOperation = 'difference';
    c.fillStyle = '#ffffff';
    var dot = function(x, y) { if ((x + y) % 2 === 0) c.fillRect(x, y, 1, 1); };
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

  tela_web_timer_create: function(id) {
    Tela.nodes[id] = {handle: 0};
  },

  // One ring, `delay` ms from now; the program keeps the cadence and arms the
  // next. A ring of an alarm set before is not delivered after a new one.
  tela_web_timer_arm: function(id, delay) {
    Tela.cancelTimer(id);
    var timer = Tela.nodes[id];
    timer.handle = setTimeout(function() {
      timer.handle = 0;
      Tela.post({kind: Tela.kind.timer, target: id});
    }, Math.max(0, delay));
  },

  tela_web_timer_cancel: function(id) {
    Tela.cancelTimer(id);
  },

  tela_web_timer_destroy: function(id) {
    var timer = Tela.nodes[id];
    if (timer) clearTimeout(timer.handle);
    delete Tela.nodes[id];
    Tela.queue = Tela.queue.filter(function(e) { return e.target !== id; });
  },

  // --- The message box --------------------------------------------------------------

  // A box with one OK button over the page, which takes no other input while
  // it is open. OK, Return or Space on OK, and Escape close it.
  tela_web_box_open: function(id, text, textLength, caption, captionLength, owner) {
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
    ok.addEventListener('click', function() { box.close(); });
    buttons.appendChild(ok);
    box.append(title, message, buttons);
    var form = Tela.nodes[owner];
    if (form && form.style) box.style.font = getComputedStyle(form).font;
    box.addEventListener('close', function() { Tela.post({kind: Tela.kind.boxClosed, target: id}); });
    // As on the desktop, a click beside the OK button, or on the page behind
    // the box, leaves the focus on OK, so that Return and Space still answer.
    box.addEventListener('mousedown', function(e) { if (e.target !== ok) e.preventDefault(); });
    Tela.nodes[id] = box;
    (Tela.root || document.body).appendChild(box);
    box.showModal();
    ok.focus();
  },
};

autoAddDeps(TelaGlue, '$Tela');
mergeInto(LibraryManager.library, TelaGlue);
