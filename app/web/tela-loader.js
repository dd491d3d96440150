// SPDX-License-Identifier: MIT
// The page's loader. It loads the program itself, so that whatever goes wrong
// on the way (a file missing, cut short or of another build, a connection
// reset, a server gone, no WebAssembly, a policy that forbids it, an error at
// start) is said on the page in one sentence, with a way to try again, and
// never leaves it blank. The build writes its version and the size and digest
// of tela.js and tela.wasm here: a page runs only files of its own build.
(function () {
  'use strict';
  var build = '@TELA_PAGE_VERSION@';
  var jsDigest = '@TELA_JS_DIGEST@';
  var wasmBytes = Number('@TELA_WASM_BYTES@');
  var wasmDigest = '@TELA_WASM_DIGEST@';

  var root = document.documentElement;
  // Tells the style sheet that a script ran, so that it never says none did.
  root.classList.add('tela-ran');
  // The mark of a reload this loader made to try again has done its work.
  if (location.hash === '#tela-again') history.replaceState(history.state, '', location.pathname + location.search);
  var page = root.getAttribute('data-tela-version');
  var version = '?v=' + page;
  var frame = document.getElementById('tela-loading');
  var finished = false;
  var started = false;

  var sentences = {
    file: 'tela cannot start from a file: serve this folder over HTTP (./run.sh --web does) and open it there.',
    wasm: 'tela needs WebAssembly, which this browser does not have or has turned off.',
    policy:
      "tela cannot run here: the server's Content-Security-Policy does not let the page run WebAssembly (it needs script-src 'self' 'wasm-unsafe-eval').",
    network: 'tela could not load: the connection to the server failed or was cut.',
    broken: 'tela could not load: the server sent a file that is missing or damaged.',
    memory: 'tela stopped: it ran out of memory.',
    error: 'tela stopped because of an error.',
    slow: 'tela is taking very long to load: the connection may be slow or down.',
    waiting: 'tela is waiting for the server to hold one whole version of the game, and tries again by itself.',
    loading: 'Loading tela…',
  };

  // How many times this page has tried again by itself for files of one
  // build, kept across the reloads that do it.
  var triesKey = 'tela-tries ' + location.pathname;
  function tries() {
    try {
      return Number(sessionStorage.getItem(triesKey)) || 0;
    } catch (e) {
      return -1;
    }
  }
  function setTries(n) {
    try {
      if (n) sessionStorage.setItem(triesKey, String(n));
      else sessionStorage.removeItem(triesKey);
    } catch (e) {
      // No storage: the page does not try again by itself.
    }
  }
  var retrying = tries() > 0;

  function againButton() {
    var again = document.createElement('button');
    again.type = 'button';
    again.textContent = 'Try again';
    again.addEventListener('click', function () {
      setTries(0);
      location.reload();
    });
    return again;
  }
  function line(text) {
    var p = document.createElement('p');
    p.id = 'tela-status';
    p.textContent = text;
    return p;
  }
  function theFrame() {
    if (frame && frame.isConnected) return frame;
    // The program had taken the frame's place: the sentence lies over the
    // form, which stays where it was.
    frame = document.createElement('div');
    frame.id = 'tela-loading';
    frame.className = 'tela-over';
    document.getElementById('tela').appendChild(frame);
    return frame;
  }

  var bar = document.createElement('progress');
  bar.id = 'tela-progress';
  bar.max = wasmBytes;
  bar.value = 0;
  bar.textContent = 'loading';
  var status = line(sentences.loading);
  frame.setAttribute('role', 'status');
  frame.replaceChildren(bar, status);

  // One sentence in place of the frame's, with "Try again": the load stops.
  function failed(cause, detail) {
    if (finished) return;
    finished = true;
    clearTimeout(stallTimer);
    if (detail) console.warn('tela: ' + detail);
    setTries(0);
    var where = theFrame();
    where.setAttribute('role', 'alert');
    where.replaceChildren(line(sentences[cause]), againButton());
  }
  // A load that has stalled says so and goes on: a byte arriving takes the
  // notice back.
  var slowShown = false;
  function slow(shown) {
    if (finished || started || shown === slowShown) return;
    slowShown = shown;
    status.textContent = shown ? sentences.slow : sentences.loading;
    if (shown) frame.appendChild(againButton());
    else frame.replaceChildren(bar, status);
  }

  if (location.protocol === 'file:') return failed('file');
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') return failed('wasm');

  // Tries the whole load again a little later, each time waiting longer,
  // until the server holds one whole build; then it says the files are
  // broken. A page opened past its service worker (a forced reload) takes
  // the whole build the worker keeps at once.
  function again(why) {
    if (finished) return;
    var done = tries();
    if (done < 0 || done >= 4) return failed('broken', why);
    console.warn('tela: ' + why + '; trying again');
    finished = true;
    clearTimeout(stallTimer);
    status.textContent = sentences.waiting;
    frame.replaceChildren(status);
    var worker = 'serviceWorker' in navigator ? navigator.serviceWorker.getRegistration() : Promise.resolve(null);
    worker
      .catch(function () {})
      .then(function (registration) {
        var kept = registration && registration.active && !navigator.serviceWorker.controller;
        setTimeout(
          function () {
            setTries(done + 1);
            // The loader and the sheet come by the page's own address: the
            // browser's copies are refreshed past its cache first.
            var fresh = ['tela-loader.js', 'tela.css'].map(function (name) {
              return fetch(name + version, { cache: 'reload' }).catch(function () {});
            });
            Promise.all(fresh).then(function () {
              // Tells the reloaded page's style sheet that a script ran here.
              history.replaceState(history.state, '', '#tela-again');
              location.reload();
            });
          },
          kept ? 0 : 1000 * Math.pow(2, done),
        );
      });
  }

  // Only the program's own errors stop it; another script's (an extension's,
  // a bookmarklet's) are the browser's to show.
  var ours = /\/tela(-loader)?\.(js|wasm)([?:)#]|$)|wasm:\/\/|wasm-function\[/m;
  window.addEventListener('error', function (e) {
    var stack = e.error && e.error.stack;
    if (!ours.test(String(e.filename || '')) && !ours.test(String(stack || ''))) return;
    // A tela.js that does not parse is a damaged file, not the program's fault.
    var unparsed = /SyntaxError/.test(String(e.message)) && /tela\.js/.test(String(e.filename));
    failed(unparsed ? 'broken' : 'error', e.message);
  });
  window.addEventListener('unhandledrejection', function (e) {
    var reason = e.reason;
    if (!reason || !ours.test(String(reason.stack || ''))) return;
    failed('error', String(reason));
  });
  // A host's policy that forbids compiling WebAssembly.
  var forbidden = false;
  document.addEventListener('securitypolicyviolation', function (e) {
    if (started || !/^script-src/.test(e.effectiveDirective || e.violatedDirective || '')) return;
    if (/eval/.test(String(e.blockedURI))) {
      forbidden = true;
      failed('policy', 'blocked: ' + e.blockedURI + ' by ' + (e.effectiveDirective || e.violatedDirective));
    }
  });
  function refused(error) {
    return forbidden || /Content.Security.Policy|wasm-eval|unsafe-eval/i.test(String(error && error.message));
  }

  function failure(cause, what) {
    var error = new Error(what);
    error.telaCause = cause;
    return error;
  }
  function causeOf(error) {
    if (error && error.telaCause) return error.telaCause;
    if (refused(error)) return 'policy';
    return error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError ? 'broken' : 'network';
  }
  function stop(error) {
    if (error && error.telaCause === 'mixed') again(error.message);
    else failed(causeOf(error), String(error));
  }

  // Whether these bytes are the build's file: its size, and where the page
  // may compute one (a secure context), its digest.
  function matches(bytes, size, digest) {
    if (bytes.byteLength !== size) return Promise.resolve(false);
    if (!(window.crypto && crypto.subtle)) return Promise.resolve(true);
    return crypto.subtle.digest('SHA-256', bytes).then(function (sum) {
      var text = '';
      new Uint8Array(sum).forEach(function (b) {
        text += String.fromCharCode(b);
      });
      return 'sha256-' + btoa(text) === digest;
    });
  }

  // A loader of another build than the page, or its style sheet, is part of
  // an upload under way.
  var sheet = getComputedStyle(root)
    .getPropertyValue('--tela-build')
    .trim()
    .replace(/^["']|["']$/g, '');
  if (page !== build) return again('the page is of build ' + page + ', its loader of ' + build);
  if (sheet && sheet !== page) return again('the style sheet is of build ' + sheet);

  // Bytes arriving keep a load alive; none for this long is a stall.
  var stallMs = 10000;
  var lastByte = performance.now();
  var stallTimer = 0;
  function watchStall() {
    stallTimer = 0;
    if (finished || started) return;
    slow(performance.now() - lastByte > stallMs);
    stallTimer = setTimeout(watchStall, 2000);
  }
  stallTimer = setTimeout(watchStall, 2000);

  // The WebAssembly comes alongside tela.js, counted and checked as it
  // arrives, and compiled as it streams in where the browser can; the
  // program takes it from here, so that it is fetched once. Whatever type
  // the server gives it, it is compiled as WebAssembly.
  var compiled = null;
  var wasm = fetch('tela.wasm' + version, { credentials: 'same-origin', cache: retrying ? 'reload' : 'default' })
    .then(function (response) {
      if (!response.ok) throw failure('broken', 'tela.wasm: HTTP ' + response.status);
      if (!response.body || typeof response.body.getReader !== 'function') return response.arrayBuffer();
      var body = response.body;
      if (typeof WebAssembly.compileStreaming === 'function' && typeof body.tee === 'function') {
        var branches = body.tee();
        body = branches[0];
        compiled = WebAssembly.compileStreaming(
          new Response(branches[1], { headers: { 'Content-Type': 'application/wasm' } }),
        );
        compiled.catch(function () {});
      }
      var reader = body.getReader();
      var chunks = [];
      var received = 0;
      var pump = function () {
        return reader.read().then(function (step) {
          if (step.done) return;
          lastByte = performance.now();
          slow(false);
          chunks.push(step.value);
          received += step.value.byteLength;
          bar.value = Math.min(received, bar.max);
          return pump();
        });
      };
      return pump().then(function () {
        var bytes = new Uint8Array(received);
        var at = 0;
        chunks.forEach(function (c) {
          bytes.set(c, at);
          at += c.byteLength;
        });
        return bytes.buffer;
      });
    })
    .then(function (bytes) {
      return matches(bytes, wasmBytes, wasmDigest).then(function (whole) {
        if (!whole)
          throw failure(
            'mixed',
            "tela.wasm is not this build's (" + bytes.byteLength + ' bytes, ' + wasmBytes + ' expected)',
          );
        return bytes;
      });
    });
  wasm.catch(stop);

  window.Module = {
    // Where the form does not fit the window (a phone), it shrinks to fit.
    telaFitViewport: true,
    // What a finger on the board types: a swipe the key of its direction,
    // a tap one that stops the player.
    telaTouchKeys: { left: 'a', down: 's', right: 'd', up: 'w', tap: ' ' },
    instantiateWasm: function (imports, receive) {
      wasm
        .then(function (bytes) {
          var module = (compiled || Promise.reject(new Error('no streaming compile'))).catch(function (error) {
            if (refused(error)) throw error;
            return WebAssembly.compile(bytes);
          });
          return module.then(function (m) {
            return WebAssembly.instantiate(m, imports).then(function (instance) {
              return { instance: instance, module: m, bytes: bytes };
            });
          });
        })
        .then(
          function (result) {
            if (finished) return;
            started = true;
            clearTimeout(stallTimer);
            setTries(0);
            receive(result.instance, result.module);
            keepFiles(result.bytes);
          },
          function (error) {
            if (!finished) stop(error);
          },
        );
      return {};
    },
    onAbort: function (what) {
      failed(/OOM|memory/i.test(String(what)) ? 'memory' : 'error', 'stopped: ' + what);
    },
  };

  var script = document.createElement('script');
  var jsUrl = 'tela.js' + version;
  // Asked for afresh, past the browser's cache, when trying again.
  script.src = retrying ? jsUrl + '&try=' + tries() : jsUrl;
  // The browser refuses a tela.js of another build itself.
  script.integrity = jsDigest;
  // A script element does not say why it failed: asking again does.
  script.onerror = function () {
    fetch(jsUrl, { cache: 'reload' })
      .then(function (response) {
        if (!response.ok) throw failure('broken', 'tela.js: HTTP ' + response.status);
        return response.arrayBuffer();
      })
      .then(function (bytes) {
        return matches(bytes, bytes.byteLength, jsDigest).then(function (whole) {
          // Whole now, or not this build's: the next try may find it so.
          throw failure('mixed', whole ? 'tela.js came whole only the second time' : "tela.js is not this build's");
        });
      })
      .catch(stop);
  };
  // A tela.js cut short, or some other page's text, leaves no program.
  script.onload = function () {
    lastByte = performance.now();
    if (!window.Module.telaWhole) failed('broken', 'tela.js did not run to its end');
  };
  document.body.appendChild(script);

  // Once the program runs, the service worker keeps its build for the
  // installed app and for a start with no network; it checks every file
  // itself, the one the page offers it too. A worker kept from before asks whether a new build is out, so
  // that the next start is that build; a new build the server does not hold
  // whole yet (an upload under way) is asked for again a little later.
  function keepFiles(bytes) {
    if (!('serviceWorker' in navigator)) return;
    var asked = 0;
    // The WebAssembly a page that no worker serves has, offered to the
    // worker, which would otherwise fetch it again (some browsers' workers
    // do not share the page's cache); the worker takes it only where it
    // matches the build.
    var offer = 'tela ' + new URL('./', location.href).href + ' offered';
    var offered =
      typeof caches === 'object' && !navigator.serviceWorker.controller
        ? caches.open(offer).then(function (cache) {
            return cache.put(
              'tela.wasm' + version,
              new Response(bytes, { headers: { 'Content-Type': 'application/wasm' } }),
            );
          })
        : Promise.resolve();
    offered
      .catch(function () {})
      .then(function () {
        return navigator.serviceWorker.register('tela-sw.js');
      })
      .then(function (registration) {
        var watch = function () {
          var installing = registration.installing;
          if (!installing) return;
          installing.addEventListener('statechange', function () {
            if (installing.state !== 'redundant' || asked >= 5) return;
            asked += 1;
            setTimeout(function () {
              registration.update().catch(function () {});
            }, 5000 * asked);
          });
        };
        registration.addEventListener('updatefound', watch);
        watch();
        if (registration.active) return registration.update();
      })
      .catch(function (error) {
        console.warn('tela: no service worker: ' + error);
        if (typeof caches === 'object') caches.delete(offer).catch(function () {});
      });
  }
})();
