#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/: small pages in the catalogue's
# layouts (code page 936, CR LF line ends, like the pages the scrapers read), suggestion answers,
# texts, addresses, and tiny pictures of each format and its variants (drawn with ImageMagick's
# `convert`). The seeds are committed; run this again only to change them.
#
# Usage: fuzz/make_corpus.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$root/fuzz/corpus"

python3 - "$corpus" <<'EOF'
import os
import sys

corpus = sys.argv[1]


def write(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("gbk")
    with open(os.path.join(folder, name), "wb") as handle:
        handle.write(data)


def crlf(text):
    return text.replace("\n", "\r\n")


CUT = b"\xff\x00"


def joined(*parts):
    return CUT.join(p.encode("gbk") if isinstance(p, str) else p for p in parts)


# Pages.
list_page = crlf("""<html><head><title>电影排行</title></head><body>
<li class="item"><a href="/m/decoy.html"><img src="http://img.example/decoy.jpg"></a><span class="s1">不该出现</span>
</li>
<div class="b-listtab-main"><ul class="list g-clear">
<li class="item"><a href="/m/gRVmaH7nRHPBTR.html" class="js-tongjic"><div class="cover g-playicon"><img src="http://p1.example/t1.jpg" alt=""></div>
<div class="detail"><p class="title g-clear"><span class="s1">霸王别姬</span>
<span class="s2">9.5</span></p></div></a></li>
<li class="item"><a href="/tv/QbFtbH7nRHPBTR.html" class="js-tongjic"><div class="cover g-playicon"><img src="http://p1.example/t2.png" alt=""></div>
<div class="detail"><p class="title g-clear"><span class="s1">Moon &amp; Sun</span>
<span class="s2">8.1</span></p></div></a></li>
</ul></div>
<div class="ew-page"><span>分页</span></div>
</body></html>
""")
write("list_page_fuzz", "list_page.html", list_page)
write("list_page_fuzz", "empty_list.html", crlf('<div class="b-listtab-main"><ul></ul></div>\n<div>分页</div>\n'))
write("list_page_fuzz", "unclosed_entry.html",
      crlf('<div class="b-listtab-main">\n<li class="item"><a href="/m/x.html"><img src="http://p.example/x.jpg"><span class="s1">没有结尾\n分页\n'))

head = crlf("""<html><body>
<div class="top-list"><!-- 大海报 --><a href="http://v.example/play/1.html" class="g-playicon"><img src="http://p.example/big.jpg"></a></div>
<h1>霸王别姬</h1>
<p class="item-desc"><span>简介：</span>段小楼与程蝶衣的故事。<a class="js-close" href="#">收起</a></p>
""")
footer = crlf('<div class="p-body-wrap">footer</div>\n</body></html>\n')
film = crlf("""<div class="sites">站点排序</div>
<a data-daochu="to=youku" class="ea-site" href="http://v.youku.example/f1.html">优酷视频<span></span></a>
<a data-daochu="to=qq" class="ea-site" href="http://v.qq.example/f1.html">腾讯视频</a>
""")
series = crlf("""<div class="num-tab-main g-clear js-tab">
<a data-num="1" data-daochu="to=qq" href="http://v.qq.example/e1.html">1</a>
<a data-num="2" data-daochu="to=qq" href="http://v.qq.example/e2.html">2</a>
</div>
""")
variety = crlf("""<ul class="list w-newfigure-list g-clear js-year-page">
<li class="w-newfigure"><a title='第1期 开场' data-daochu="to=mgtv" href='http://v.mgtv.example/v1.html'><img><span class='w-newfigure-hint'>2026-07-01</span></a></li>
<li class="w-newfigure"><a title='第2期' data-daochu="to=mgtv" href='http://v.mgtv.example/v2.html'><img><span class='w-newfigure-hint'></span></a></li>
</ul>
<div class="content">more</div>
""")
write("detail_page_fuzz", "film.html", head + film + footer)
write("detail_page_fuzz", "series.html", head + series + footer)
write("detail_page_fuzz", "variety.html", head + variety + footer)
write("detail_page_fuzz", "head_only.html", head + footer)
write("detail_page_fuzz", "no_head.html", film + series + footer)

write("search_page_fuzz", "main.html", crlf("""<html><body>
<div class="result-figure index-dianying"><div class="m-mainpic g-clear">
<a class="b-mainpic" href="http://www.example/m/abc.html"><i class="g-playicon js-playicon"></i>
<img src="http://p.example/s1.jpg" alt="霸王别姬"></a></div></div>
<div class="result-figure index-zongyi"><div class="m-mainpic g-clear">
<a class="b-mainpic" href="/va/xyz.html"><i class="g-playicon js-playicon"></i>
<img src="http://p.example/s2.jpg" alt="快乐大本营"></a></div></div>
<div class="b-sfigure-list js-sfigure-ul g-clear"><a href='/never.html' data-src='x' title='not used'></a></div>分页
</body></html>
"""))
write("search_page_fuzz", "fallback.html", crlf("""<html><body>
<a href='/outside.html' data-src='http://p.example/o.jpg' title='外面'></a>
<ul class="b-sfigure-list js-sfigure-ul g-clear">
<li><a href='http://www.example/tv/1.html' class='js-link'><img data-src='http://p.example/f1.jpg'></a><p title='琅琊榜'>琅琊榜</p></li>
<li><a href='' class='js-link'><img data-src=''></a><p title=''></p></li>
</ul>
<div class="page">分页</div>
</body></html>
"""))
write("search_page_fuzz", "incomplete.html", crlf("""<div class="result-figure index-dianshi"><div class="m-mainpic g-clear">
<a class="b-mainpic" href="http://www.example/m/1.html"><i class="g-playicon js-playicon"></i>
<img src="http://p.example/s.jpg" data-title="结果"></a></div></div>
"""))

write("suggestions_fuzz", "answer.js", 'window.sug({q:"霸王",p:false,s:["霸王别姬","霸王别姬 张国荣"]});')
write("suggestions_fuzz", "empty.js", 'window.sug({q:"x",p:false,s:[]});')
write("suggestions_fuzz", "odd_quotes.js", '["a\\"b","c",\n"line\r\nbreak"] "unclosed')

# Text routines: text, needle, start marker, end marker.
write("text_fuzz", "between", joined('<a href="x">标题</a>', "href", "#引号", "#引号"))
write("text_fuzz", "cookies", joined("a=1; b=2; 会话=旧; c=deleted", "b=3;c=deleted; d=4", "a=", ";"))
write("text_fuzz", "numbers", joined("　－１２３abc", "ABC", "１", "c"))
write("text_fuzz", "split", joined(b"a;;b;a;\x81;", ";", "", ""))

# Addresses: free text, and scheme, host and path bytes for the built address.
write("url_fuzz", "plain", b"http://www.example.com:8080/path/page.html?q=1")
write("url_fuzz", "https", b"HTTPS://Sub.Example.org/a/b")
write("url_fuzz", "built", joined("ab", "host.example", "路径/页面?x=http://other/"))
write("url_fuzz", "no_scheme", b"example.com")

# Conversions.
write("charset_fuzz", "utf8", "霸王别姬 Farewell".encode("utf-8"))
write("charset_fuzz", "gbk", "霸王别姬 Farewell")
write("charset_fuzz", "broken", b"\xe4\xb8\xad\xe4\xb8\xff\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80\x81")
write("charset_fuzz", "wide", "中文\U0001F600".encode("utf-16-le") + b"\x00\xd8")
write("codepage_fuzz", "gbk", b"\x01" + "简介：段小楼".encode("gbk"))
write("codepage_fuzz", "utf8", b"\x02" + "简介：段小楼€".encode("utf-8"))
write("codepage_fuzz", "acp", b"\x00" + b"\x80\xa1\xa1\x81\x30\xfe")
write("codepage_fuzz", "surrogates", b"\x02" + "😀".encode("utf-16-le") + b"\x00\xdc\x41\x00")
EOF

# Pictures, drawn small so the seeds stay small.
command -v convert >/dev/null || { echo "make_corpus.sh: ImageMagick's convert is needed for the pictures" >&2; exit 1; }
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
convert -size 6x5 gradient:red-blue -alpha set -channel A -evaluate set 60% +channel "$pictures/rgba.png"
convert -size 6x5 gradient:red-blue "$pictures/rgb.png"
mkdir -p "$corpus"/picture_{png,jpeg,gif,bmp,icon,pcx}_fuzz
cp "$pictures/rgba.png" "$corpus/picture_png_fuzz/rgba.png"
convert "$pictures/rgb.png" -colors 4 PNG8:"$corpus/picture_png_fuzz/palette.png"
convert "$pictures/rgb.png" -colorspace Gray -depth 16 -interlace PNG "$corpus/picture_png_fuzz/gray16_interlaced.png"
convert "$pictures/rgb.png" -quality 80 "$corpus/picture_jpeg_fuzz/baseline.jpg"
convert "$pictures/rgb.png" -interlace JPEG "$corpus/picture_jpeg_fuzz/progressive.jpg"
convert "$pictures/rgb.png" -colorspace Gray "$corpus/picture_jpeg_fuzz/gray.jpg"
convert "$pictures/rgb.png" -colorspace CMYK "$corpus/picture_jpeg_fuzz/cmyk.jpg"
convert "$pictures/rgb.png" "$corpus/picture_gif_fuzz/still.gif"
convert -delay 5 -dispose Background -size 4x4 xc:red -size 3x2 xc:green -page +1+1 -dispose Previous -size 2x2 xc:blue \
  -loop 0 "$corpus/picture_gif_fuzz/animated.gif"
convert "$pictures/rgba.png" -interlace GIF "$corpus/picture_gif_fuzz/transparent_interlaced.gif"
convert "$pictures/rgb.png" BMP3:"$corpus/picture_bmp_fuzz/rgb24.bmp"
convert "$pictures/rgb.png" -colors 16 -type Palette BMP3:"$corpus/picture_bmp_fuzz/palette4.bmp"
convert "$pictures/rgb.png" -colors 200 -type Palette -compress RLE BMP3:"$corpus/picture_bmp_fuzz/rle8.bmp"
convert "$pictures/rgba.png" BMP:"$corpus/picture_bmp_fuzz/rgba32.bmp"
convert "$pictures/rgb.png" -monochrome BMP3:"$corpus/picture_bmp_fuzz/mono.bmp"
convert "$pictures/rgba.png" -resize 16x16! "$corpus/picture_icon_fuzz/dib32.ico"
convert "$pictures/rgb.png" -resize 8x8! -colors 16 -type Palette "$corpus/picture_icon_fuzz/dib_palette.ico"
convert "$pictures/rgb.png" -colors 200 "$corpus/picture_pcx_fuzz/palette8.pcx"
convert "$pictures/rgb.png" -type TrueColor "$corpus/picture_pcx_fuzz/rgb24.pcx"
convert "$pictures/rgb.png" -monochrome "$corpus/picture_pcx_fuzz/mono.pcx"
# An icon holding a PNG, as large icons do.
python3 - "$pictures/rgba.png" "$corpus/picture_icon_fuzz/png_inside.ico" <<'EOF'
import struct
import sys
png = open(sys.argv[1], "rb").read()
entry = struct.pack("<BBBBHHII", 6, 5, 0, 0, 1, 32, len(png), 22)
open(sys.argv[2], "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + png)
EOF
du -sh "$corpus"
