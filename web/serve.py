#!/usr/bin/env python3
"""Serves the browser build: cross-origin isolated (the game's threads need SharedArrayBuffer),
gzip where the browser takes it (files packed beside the originals as .gz), nothing cached for long
(a rebuilt page is seen at once)."""
import argparse
import http.server
import os
import sys

TYPES = {'.wasm': 'application/wasm', '.js': 'text/javascript', '.data': 'application/octet-stream',
         '.html': 'text/html; charset=utf-8', '.json': 'application/json', '.png': 'image/png'}


class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], super().guess_type(path))

    def send_head(self):
        path = self.translate_path(self.path)
        # The page asks for its services settings on every load; a site without them answers
        # empty rather than with an error in the page's console.
        if os.path.basename(path) == 'services.json' and not os.path.isfile(path):
            self.send_response(204)
            self.end_headers()
            return None
        gz = path + '.gz'
        if 'gzip' in self.headers.get('Accept-Encoding', '') and os.path.isfile(path) and os.path.isfile(gz):
            f = open(gz, 'rb')
            self.send_response(200)
            self.send_header('Content-Type', self.guess_type(path))
            self.send_header('Content-Encoding', 'gzip')
            self.send_header('Content-Length', str(os.fstat(f.fileno()).st_size))
            self.send_header('Vary', 'Accept-Encoding')
            self.end_headers()
            return f
        return super().send_head()

    def log_message(self, fmt, *args):
        if os.environ.get('RUT_WEB_LOG'):
            super().log_message(fmt, *args)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', required=True)
    ap.add_argument('--host', default='127.0.0.1')
    ap.add_argument('--port', type=int, default=8080)
    a = ap.parse_args()
    os.chdir(a.root)
    server = http.server.ThreadingHTTPServer((a.host, a.port), Handler)
    print(f'web: serving the game on http://{a.host}:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
