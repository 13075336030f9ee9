// The page around the book: starts the engine in the canvas, shows what goes
// wrong on screen instead of a blank page, keeps the figures a test reads,
// and asks the service worker to keep the whole book for reading offline.
//
// Page functions (for tests and tools, once pbReady() is true):
//   pbStateDump()       the engine's state dump, as an object
//   pbCentreOf(path)    {x, y} of a UI object's centre in CSS pixels from the
//                       canvas's top-left (or {error})
//   pbFetchTotals()     files, bytes, retries and failures of the engine's downloads
//   pbFigures()         navigation-to-book time, bytes before it, errors, offline state
//   pbFrameLog(clear)   the frames drawn so far: {t, work} in milliseconds
'use strict';
(function () {
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
  var report = document.getElementById('report');
  var reportList = document.getElementById('report-list');

  var figures = {
    bookMs: null,            // navigation start to the first frame with the book up
    bytesBeforeBook: null,   // what the engine had downloaded by then
    filesBeforeBook: null,
    errors: [],
    warnings: [],
    offline: 'no service worker', // or 'caching', 'ready', 'failed: ...'
    cachedFiles: 0,
  };
  var frames = [];
  var MAX_FRAMES = 4000;

  function showReport(text) {
    var li = document.createElement('li');
    li.textContent = text;
    reportList.appendChild(li);
    report.hidden = false;
    status.hidden = true;
  }

  document.getElementById('report-retry').addEventListener('click', function () { location.reload(); });
  document.getElementById('report-close').addEventListener('click', function () { report.hidden = true; });

  window.addEventListener('error', function (e) { showReport('The page failed: ' + (e.message || e)); });
  window.addEventListener('unhandledrejection', function (e) { showReport('The page failed: ' + e.reason); });

  function call(name, args) {
    var text = Module.ccall(name, 'string', args ? ['string'] : [], args || []);
    return JSON.parse(text);
  }

  window.Module = {
    canvas: canvas,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    pbReport: function (level, text) {
      if (level >= 2) {
        figures.errors.push(text);
        showReport(text);
      } else {
        figures.warnings.push(text);
      }
    },
    pbFrameDrawn: function (ready, workMs) {
      if (frames.length >= MAX_FRAMES) frames.splice(0, MAX_FRAMES / 2);
      frames.push({t: performance.now(), work: workMs});
      if (ready && figures.bookMs === null) {
        figures.bookMs = performance.now();
        var totals = call('pb_fetch_totals');
        figures.bytesBeforeBook = totals.bytes;
        figures.filesBeforeBook = totals.files;
        status.hidden = true;
        keepForOffline();
      }
    },
    onAbort: function (what) { showReport('The book stopped: ' + what); },
  };

  window.pbReady = function () { return figures.bookMs !== null; };
  window.pbStateDump = function () { return call('pb_state_dump'); };
  window.pbCentreOf = function (path) { return call('pb_centre_of', [path]); };
  window.pbFetchTotals = function () { return call('pb_fetch_totals'); };
  window.pbFigures = function () { return JSON.parse(JSON.stringify(figures)); };
  window.pbFrameLog = function (clear) {
    var copy = frames.slice();
    if (clear) frames.length = 0;
    return copy;
  };

  // Once the book is up, the service worker fetches the rest of it, one
  // file at a time, so that it can be read again without a network.
  function keepForOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.ready.then(function (reg) {
      figures.offline = 'caching';
      navigator.serviceWorker.addEventListener('message', function (e) {
        if (!e.data) return;
        if (e.data.type === 'book-cached') {
          figures.cachedFiles = e.data.files;
          figures.offline = e.data.failed ? 'failed: ' + e.data.failed : 'ready';
        }
      });
      reg.active.postMessage({type: 'cache-book'});
    });
  }

  // Browsers let a page sound only from a gesture. SDL asks on touchstart,
  // which does not count as one on phones: ask again on the events that do,
  // until the sound runs.
  function wakeSound() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx || ctx.state === 'running') return;
    ctx.resume();
  }
  ['pointerup', 'touchend', 'mousedown', 'keydown', 'click'].forEach(function (name) {
    window.addEventListener(name, wakeSound, true);
  });

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      figures.offline = 'failed: ' + e;
    });
  }
})();
