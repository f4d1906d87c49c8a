"""Independent reader and maker of image files for the io tests.

  info PATH            print: format mode width height dpi-x (dpi "-" when absent)
  decode PATH OUT      write the first frame as RGBA bytes (16-bit samples: high byte)
  make KIND PATH       write a foreign file of the named kind
"""
import sys

from PIL import Image


def info(path):
    im = Image.open(path)
    dpi = im.info.get("dpi")
    if isinstance(dpi, (int, float)):
        dpi = (dpi, dpi)
    d = "-" if not dpi else "%g" % float(dpi[0])
    print(im.format, im.mode, im.size[0], im.size[1], d)


def to_rgba(im):
    if im.mode in ("I", "I;16", "I;16B", "I;16L"):
        hi = bytes((int(v) >> 8) & 255 for v in im.getdata())
        return Image.frombytes("L", im.size, hi).convert("RGBA")
    return im.convert("RGBA")


def decode(path, out):
    im = Image.open(path)
    im.load()
    with open(out, "wb") as f:
        f.write(to_rgba(im).tobytes())
    print(im.size[0], im.size[1])


def pattern(w, h):
    """Distinct colours, one per pixel."""
    return [((x * 37 + y * 11) & 255, (x * 13 + y * 59 + 7) & 255, (x * 5 + y * 3 + 100) & 255)
            for y in range(h) for x in range(w)]


def palette_image(w, h, colours=16):
    im = Image.new("P", (w, h))
    pal = []
    for i in range(256):
        pal += [(i * 41) & 255, (i * 97 + 30) & 255, (i * 13 + 200) & 255]
    im.putpalette(pal)
    im.putdata([(x + 3 * y) % colours for y in range(h) for x in range(w)])
    return im


def rgb_image(w, h):
    im = Image.new("RGB", (w, h))
    im.putdata(pattern(w, h))
    return im


def rgba_image(w, h):
    im = Image.new("RGBA", (w, h))
    alphas = [0, 1, 128, 254, 255]
    im.putdata([c + (alphas[i % 5],) for i, c in enumerate(pattern(w, h))])
    return im


def make(kind, path):
    if kind == "png_palette_trns":
        im = palette_image(9, 6)
        im.save(path, transparency=bytes([0, 128, 255, 7]))
    elif kind == "png_grey_alpha":
        im = Image.new("LA", (9, 6))
        im.putdata([((x * 29 + y) & 255, (y * 50 + x) & 255) for y in range(6) for x in range(9)])
        im.save(path)
    elif kind == "png_16bit":
        im = Image.new("I;16", (9, 6))
        im.putdata([(x * 7001 + y * 913) & 65535 for y in range(6) for x in range(9)])
        im.save(path)
    elif kind == "jpeg_progressive":
        im = Image.new("RGB", (32, 32))
        im.putdata([(x * 8, y * 8, 128) for y in range(32) for x in range(32)])
        im.save(path, quality=90, progressive=True)
    elif kind == "jpeg_grey":
        im = Image.new("L", (24, 16))
        im.putdata([(x * 10 + y * 3) & 255 for y in range(16) for x in range(24)])
        im.save(path, quality=90)
    elif kind == "png_1bit":
        im = Image.new("1", (13, 5))
        im.putdata([(x + y) % 3 == 0 for y in range(5) for x in range(13)])
        im.save(path)
    elif kind == "jpeg_cmyk":
        im = Image.new("CMYK", (32, 16))
        im.putdata([(0, 0, 0, 0) if x < 16 else (0, 0, 0, 255) for y in range(16) for x in range(32)])
        im.save(path, quality=95)
    elif kind == "tiff_lzw":
        rgba_image(9, 6).save(path, compression="tiff_lzw")
    elif kind == "tiff_16bit":
        im = Image.new("I;16", (9, 6))
        im.putdata([(x * 7001 + y * 913) & 65535 for y in range(6) for x in range(9)])
        im.save(path)
    elif kind == "gif_transparent":
        im = palette_image(9, 6)
        im.save(path, transparency=2)
    elif kind == "bmp_palette":
        palette_image(9, 6).save(path)
    elif kind == "tga_rle_bottom":
        rgba_image(9, 6).save(path, compression="tga_rle", orientation=-1)
    elif kind == "tga_rle_top":
        rgba_image(9, 6).save(path, compression="tga_rle", orientation=1)
    elif kind == "pcx_palette":
        palette_image(9, 6).save(path)
    elif kind == "png_rgba_alphas":
        im = Image.new("RGBA", (7, 5))
        alphas = [0, 128, 255]
        im.putdata([c + (alphas[i % 3],) for i, c in enumerate(pattern(7, 5))])
        im.save(path)
    elif kind == "bmp_rgb":
        rgb_image(9, 6).save(path)
    elif kind == "png_noise":
        # 2000 x 2000 pixels that do not compress: several megabytes, sent in pieces.
        import random
        rng = random.Random(14)
        im = Image.frombytes("RGBA", (2000, 2000), rng.randbytes(2000 * 2000 * 4))
        im.save(path, compress_level=1)
    else:
        raise SystemExit("unknown kind " + kind)


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "info":
        info(sys.argv[2])
    elif cmd == "decode":
        decode(sys.argv[2], sys.argv[3])
    elif cmd == "make":
        make(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit("unknown command " + cmd)
