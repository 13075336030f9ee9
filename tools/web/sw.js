// The service worker: keeps the page, the engine and the book so that the
// book opens and reads without a network once it has been opened.
//
// Every file is answered from this version's cache when it is there, and
// otherwise fetched and kept. Once the book is up, the page asks for the
// rest of the book to be kept as well, one file at a time. A new build has a
// new version: it is installed beside the old one and takes over when every
// tab of the old one has closed, so a running book never mixes two builds.
'use strict';
var VERSION = '@VERSION@';
var CACHE = 'picturebook-' + VERSION;
var SHELL = ['./', 'index.html', 'page.js', 'picturebook.js', 'picturebook.wasm', 'manifest.webmanifest',
             'icon-192.png', 'icon-512.png', 'book-files.json'];

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(SHELL); }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('picturebook-') === 0 && k !== CACHE; })
                           .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

function kept(request) {
  return caches.open(CACHE).then(function (c) {
    return c.match(request, {ignoreSearch: true}).then(function (hit) {
      if (hit) return hit;
      return fetch(request).then(function (r) {
        if (r.ok && r.type === 'basic') c.put(request, r.clone());
        return r;
      });
    });
  });
}

self.addEventListener('fetch', function (e) {
  var url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  e.respondWith(kept(e.request));
});

function keepBook() {
  return fetch('book-files.json', {cache: 'no-cache'}).then(function (r) { return r.json(); }).then(function (index) {
    var files = index.files.map(function (f) { return 'book/' + f.path; });
    var done = 0, failed = 0;
    return caches.open(CACHE).then(function (c) {
      var next = function (i) {
        if (i >= files.length) return {files: done, failed: failed};
        return c.match(files[i]).then(function (hit) {
          if (hit) return true;
          return fetch(files[i]).then(function (r) {
            if (!r.ok) throw new Error(files[i] + ': ' + r.status);
            return c.put(files[i], r);
          });
        }).then(function () { done++; }, function () { failed++; }).then(function () { return next(i + 1); });
      };
      return next(0);
    });
  });
}

self.addEventListener('message', function (e) {
  if (!e.data || e.data.type !== 'cache-book') return;
  var source = e.source;
  e.waitUntil(keepBook().then(function (r) {
    source.postMessage({type: 'book-cached', files: r.files, failed: r.failed});
  }, function (err) {
    source.postMessage({type: 'book-cached', files: 0, failed: String(err)});
  }));
});
