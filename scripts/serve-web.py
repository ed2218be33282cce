#!/usr/bin/env python3
"""Serves the web page's folder on the loopback interface.

Usage: scripts/serve-web.py [--port N] [--directory DIR]

Port 0 lets the system pick one; the first line printed says which.

As Python's own http.server does, with these additions:
- A browser that takes gzip gets the precompressed file.gz beside the file
  it asked for, sent as that file with Content-Encoding: gzip.
- An address whose ?v= is the hash of the file's bytes (the build asks for
  every file but the page that way) may be kept for a year unchanged; any
  other is to be checked again before each use (Cache-Control: no-cache).
- Every file has an ETag (a hash of its bytes) and, once the second it was
  written in is over, a Last-Modified time; a request that names the copy
  the browser has (If-None-Match, or If-Modified-Since) gets 304 Not
  Modified.
- It speaks HTTP/1.1: Chromium takes an ETag only from an HTTP/1.1 answer,
  and revalidates an HTTP/1.0 one by its date alone.
"""
import argparse
import email.utils
import functools
import hashlib
import http.server
import os
import sys
import time
import urllib.parse

KEEP_FOR_GOOD = "public, max-age=31536000, immutable"
CHECK_EACH_TIME = "no-cache"


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The headers and the body are written apart: on a connection kept
    # open, Nagle's algorithm would hold the body back for the headers'
    # acknowledgement, 40 ms an answer.
    disable_nagle_algorithm = True
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript; charset=utf-8",
        ".html": "text/html; charset=utf-8",
        ".css": "text/css; charset=utf-8",
        ".txt": "text/plain; charset=utf-8",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
        ".png": "image/png",
    }

    # The short hashes of the files' bytes, by path, size and time.
    hashes = {}

    def file_hash(self, path, stat):
        key = (path, stat.st_size, stat.st_mtime_ns)
        if key not in self.hashes:
            with open(path, "rb") as f:
                self.hashes[key] = hashlib.sha256(f.read()).hexdigest()[:12]
        return self.hashes[key]

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # redirects to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()  # 404
        compressed = path + ".gz"
        gzip = "gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(compressed)
        sent = compressed if gzip else path
        f = open(sent, "rb")
        try:
            stat = os.fstat(f.fileno())
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            versioned = query.get("v") == [self.file_hash(path, os.stat(path))]
            etag = f'"{self.file_hash(sent, stat)}{"-gz" if gzip else ""}"'
            headers = {
                "Content-Type": self.guess_type(path),
                "Cache-Control": KEEP_FOR_GOOD if versioned else CHECK_EACH_TIME,
                "ETag": etag,
                "Vary": "Accept-Encoding",
            }
            # A date has whole seconds: a file written in the second it is
            # sent could be written again in that second, and its date then
            # would say the browser's copy is current.  Such a file has
            # only its ETag until the second is over.
            if int(stat.st_mtime) < int(time.time()):
                headers["Last-Modified"] = self.date_time_string(stat.st_mtime)
            if gzip:
                headers["Content-Encoding"] = "gzip"
            if self.not_modified(etag, stat.st_mtime):
                self.send_response(304)
                for name, value in headers.items():
                    if name != "Content-Type":
                        self.send_header(name, value)
                self.end_headers()
                f.close()
                return None
            self.send_response(200)
            for name, value in headers.items():
                self.send_header(name, value)
            self.send_header("Content-Length", str(stat.st_size))
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise

    def not_modified(self, etag, mtime):
        """Whether the request's conditions say the browser's copy is current.

        If-None-Match decides when it is there, as RFC 9110 has it.
        """
        if_none_match = self.headers.get("If-None-Match")
        if if_none_match is not None:
            tags = [tag.strip().removeprefix("W/") for tag in if_none_match.split(",")]
            return "*" in tags or etag in tags
        if_modified_since = self.headers.get("If-Modified-Since")
        if if_modified_since is None:
            return False
        try:
            since = email.utils.parsedate_to_datetime(if_modified_since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        return since is not None and int(mtime) <= since.timestamp()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--directory", default="build-web/site")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.directory)
    with http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler) as server:
        port = server.server_address[1]
        print(f"Serving the demo on http://127.0.0.1:{port}/ (Ctrl-C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
