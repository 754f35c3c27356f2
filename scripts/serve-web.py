#!/usr/bin/env python3
"""Serves the page built by `make web` on the loopback address only.

    scripts/serve-web.py [SITE_DIR] [PORT]

PORT 0 (the default) lets the system choose a free one. The first line
printed is the page's address; the tests read it from there.
"""
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    # The browser compiles the .wasm while it downloads only when it is
    # served as such.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.data': 'application/octet-stream'}

    def log_message(self, format, *args):  # quiet: the address is what matters
        pass


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else 'build-web'
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    handler = functools.partial(SiteHandler, directory=site)
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        print(f'http://127.0.0.1:{server.server_address[1]}/', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
