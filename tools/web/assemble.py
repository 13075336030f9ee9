#!/usr/bin/env python3
"""Lays out the web version of the book in one folder any static server can serve.

    assemble.py --book BUILD/book --engine BUILD-WEB/app --out BUILD-WEB/site

The folder holds the page (index.html, page.js), the engine (picturebook.js,
picturebook.wasm), the service worker and web app manifest with their icons,
the book's content under book/, and book-files.json: every content file with
its size and digest, which the service worker reads to keep the book for
offline reading. The version written into the service worker is a digest of
everything, so a new build replaces the old one's cache and an unchanged
build keeps it.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PAGE_FILES = ["page.js"]
ENGINE_FILES = ["picturebook.js", "picturebook.wasm"]


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def content_files(book):
    out = []
    for base, dirs, files in os.walk(book):
        dirs.sort()
        for name in sorted(files):
            full = os.path.join(base, name)
            rel = os.path.relpath(full, book).replace(os.sep, "/")
            out.append(rel)
    return out


def icon_svg(title_svg, size):
    """The title picture's middle square, as the icon."""
    with open(title_svg, encoding="utf-8") as f:
        svg = f.read()
    m = re.search(r"<svg\b[^>]*>", svg)
    if not m:
        raise SystemExit(f"{title_svg}: no <svg> element")
    root = m.group(0)
    vb = re.search(r'viewBox="([\d.\s-]+)"', root)
    x, y, w, h = (float(v) for v in vb.group(1).split()) if vb else (0, 0, 1920, 1080)
    side = min(w, h)
    new_root = re.sub(r'\s(width|height|viewBox)="[^"]*"', "", root)
    new_root = new_root.replace(
        "<svg", f'<svg width="{size}" height="{size}" viewBox="{x + (w - side) / 2} {y + (h - side) / 2} {side} {side}"', 1)
    return svg.replace(root, new_root, 1)


def render_icon(title_svg, size, out_png):
    svg = icon_svg(title_svg, size)
    subprocess.run(["rsvg-convert", "--format=png", f"--output={out_png}"], input=svg.encode("utf-8"), check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--book", required=True, help="the built book folder (a native build's book/)")
    ap.add_argument("--engine", required=True, help="the web build folder with picturebook.js and .wasm")
    ap.add_argument("--out", required=True, help="the folder to write")
    args = ap.parse_args()

    book_json = os.path.join(args.book, "book.json")
    if not os.path.isfile(book_json):
        sys.exit(f"assemble: {args.book} has no book.json: build the book's content first")
    for name in ENGINE_FILES:
        if not os.path.isfile(os.path.join(args.engine, name)):
            sys.exit(f"assemble: {args.engine} has no {name}")
    with open(book_json, encoding="utf-8") as f:
        title = json.load(f).get("title") or "Picture book"

    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    shutil.copytree(args.book, os.path.join(args.out, "book"))

    files = []
    for rel in content_files(os.path.join(args.out, "book")):
        full = os.path.join(args.out, "book", rel)
        files.append({"path": rel, "size": os.path.getsize(full), "sha256": digest(full)})

    for name in PAGE_FILES:
        shutil.copy2(os.path.join(HERE, name), os.path.join(args.out, name))
    for name in ENGINE_FILES:
        shutil.copy2(os.path.join(args.engine, name), os.path.join(args.out, name))
    title_svg = os.path.join(ROOT, "content", "book", "art", "pages", "title.svg")
    for size in (192, 512):
        render_icon(title_svg, size, os.path.join(args.out, f"icon-{size}.png"))

    version = hashlib.sha256()
    for f in files:
        version.update(f"{f['path']} {f['sha256']}\n".encode())
    for name in PAGE_FILES + ENGINE_FILES + ["index.html", "manifest.webmanifest", "sw.js"]:
        src = os.path.join(args.out, name) if name in PAGE_FILES + ENGINE_FILES else os.path.join(HERE, name)
        version.update(f"{name} {digest(src)}\n".encode())
    version = version.hexdigest()[:16]

    short = title.split("—")[0].strip() or title
    html_title = title.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    replacements = {
        "index.html": {"@TITLE@": html_title},
        "manifest.webmanifest": {"@TITLE@": json.dumps(title)[1:-1], "@SHORT_TITLE@": json.dumps(short)[1:-1]},
        "sw.js": {"@VERSION@": version},
    }
    for name, subs in replacements.items():
        with open(os.path.join(HERE, name), encoding="utf-8") as f:
            text = f.read()
        for k, v in subs.items():
            text = text.replace(k, v)
        with open(os.path.join(args.out, name), "w", encoding="utf-8") as f:
            f.write(text)

    with open(os.path.join(args.out, "book-files.json"), "w", encoding="utf-8") as f:
        json.dump({"version": version, "title": title, "files": files}, f, indent=1)
        f.write("\n")

    total = sum(f["size"] for f in files)
    print(f"assemble: {args.out}: {len(files)} book files, {total / 1e6:.1f} MB; engine "
          f"{os.path.getsize(os.path.join(args.out, 'picturebook.wasm')) / 1e6:.1f} MB; version {version}")


if __name__ == "__main__":
    main()
