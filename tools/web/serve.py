#!/usr/bin/env python3
"""Serves the web version of the book on this machine only.

    serve.py [SITE] [--port 8080]

SITE is the folder tools/build-web wrote (default build-web/site). The
server listens on 127.0.0.1, gives WebAssembly and the manifest their types
(browsers refuse to stream-compile wasm otherwise) and asks browsers to
check every file again, so a new build is seen at the next load.
"""
import argparse
import functools
import http.server
import os
import sys
import threading

TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".wav": "audio/wav",
    ".ogg": "audio/ogg",
    ".ttf": "font/ttf",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    # Set by a test: called with the request path before the file is served;
    # it may answer the request itself (returning True) to stand in for a
    # failing network or a broken file.
    intercept = None
    log_requests = False

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def do_GET(self):
        if self.intercept and self.intercept(self):
            return
        super().do_GET()

    def log_message(self, fmt, *args):
        if self.log_requests:
            sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))


def make_server(site, port=0, intercept=None, log_requests=False):
    """A server for `site` on 127.0.0.1 (port 0: any free one), not yet running."""
    handler = type("SiteHandler", (Handler,), {"intercept": staticmethod(intercept) if intercept else None,
                                               "log_requests": log_requests})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(handler, directory=site))
    server.daemon_threads = True
    return server


def start_in_background(site, intercept=None):
    server = make_server(site, 0, intercept)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_site = os.path.join(os.path.dirname(os.path.dirname(here)), "build-web", "site")
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("site", nargs="?", default=default_site)
    ap.add_argument("--port", type=int, default=8080)
    args = ap.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit(f"serve: {args.site} has no index.html: run tools/build-web first")
    server = make_server(args.site, args.port, log_requests=True)
    print(f"The book is at http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
