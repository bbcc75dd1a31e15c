#!/usr/bin/env bash
# Makes the stand-in's media fixtures in DIR, once per version of this script (the stamp DIR/.version holds the
# script's own SHA-256, so any change here makes them again). The media hosts serve each file under its name:
# /media/<name>, https://media.vemaris.com/<name>, https://storage.vemaris.com/vemaris/<name>.
#   media-fixtures.sh DIR [LINK]
# With LINK (a stand-in's <state>/media), LINK becomes a symbolic link to DIR: stand-ins of one build share a set.
#
#   clip.mp4                2 s, 320x240, 25 fps H.264 without B-frames + AAC stereo, moov first
#   clip-rotated.mp4        the same streams copied, rotate=90 (a display matrix, the samples untouched)
#   red-time.mp4            2 s, 320x240 flat frames whose red level is 20 + 100 * t (t in seconds), no audio
#   black-start.mp4         2 s, the first 0.5 s black, then the test pattern; with audio
#   video-only.mp4          clip.mp4 without its audio
#   audio.mp3               2 s, 440 Hz, stereo
#   clip.webm               2 s, 320x240 VP8 + Opus
#   alpha.png               64x48 RGBA, half-transparent
#   photo.jpg, photo.webp   64x48 test pattern
#   exif-orientation-6.jpg  photo.jpg with an EXIF orientation of 6 (shown turned 90 degrees clockwise)
#   oversized.png           a PNG whose header claims 100000x100000 RGBA over a few bytes of pixels
#   corrupt.mp4             the clip's first 64 bytes (its ftyp box) followed by 4 KB of noise
#
# The seeded account's media (start.sh --seed, POST /__seed), under seed/, about 200 KB:
#   seed/scene-1.png .. scene-3.png, seed/still-1.png, seed/still-2.png   480x270 pictures of flat shapes
#   seed/scene-4.mp4        3 s, 480x270 H.264 + AAC, a shape crossing the frame; seed/scene-4.png its middle frame
#   seed/music.mp3          6 s of plucked notes, stereo
#   seed/song-1.mp3, song-2.mp3  6 s each, the two variants of the seeded song, stereo
#   seed/voice.mp3          a short line spoken by espeak-ng (a tone where espeak-ng is missing), mono
#   seed/9x16/, seed/1x1/   the frames scene-1.png .. scene-4.png and the clip scene-4.mp4 again in a portrait
#                           (270x480) and a square (360x360) film's shape, for the films made in those formats
#
# Several stand-ins may start at once: one makes the set under a lock while the others wait for it; a finished
# set is moved in whole, so a folder with the right stamp is always complete. Costs one hash when already made.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:?usage: media-fixtures.sh DIR [LINK]}
link=${2:-}
mkdir -p "$(dirname "$dir")"
dir="$(cd "$(dirname "$dir")" && pwd)/$(basename "$dir")"
version=$(sha256sum "$here/media-fixtures.sh" | cut -d' ' -f1)

made() { [ "$(cat "$dir/.version" 2>/dev/null)" = "$version" ]; }
linked() {
  [ -z "$link" ] && return 0
  [ "$(readlink "$link" 2>/dev/null)" = "$dir" ] && return 0
  if [ -e "$link" ] && [ ! -L "$link" ]; then
    echo "media-fixtures.sh: $link is not a link; left as it is" >&2
    return 0
  fi
  ln -sfn "$dir" "$link"
}
made && linked && exit 0

exec 9>"$dir.lock"
flock 9
made && linked && exit 0

command -v ffmpeg >/dev/null || { echo "media-fixtures.sh: ffmpeg is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d "$dir.new.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One thread each: libvpx spins its workers on a busy machine, and the tests share the cores.
encode() { ffmpeg -nostdin -hide_banner -loglevel error -y "${@:1:$#-1}" -threads 1 "${@: -1}"; }
size=320x240
h264=(-c:v libx264 -preset veryfast -profile:v main -bf 0 -g 25 -crf 30 -pix_fmt yuv420p)
aac=(-c:a aac -b:a 48k -ac 2 -ar 44100)

encode -f lavfi -i "testsrc2=size=$size:rate=25:duration=2" -f lavfi -i "sine=frequency=440:duration=2" \
  "${h264[@]}" "${aac[@]}" -movflags +faststart -shortest "$work/clip.mp4"
encode -i "$work/clip.mp4" -c copy -metadata:s:v:0 rotate=90 -movflags +faststart "$work/clip-rotated.mp4"
encode -f lavfi -i "color=c=black:size=$size:rate=25:duration=2,format=rgb24,geq=r='20+100*T':g=0:b=0" \
  "${h264[@]}" -movflags +faststart "$work/red-time.mp4"
encode -f lavfi -i "testsrc2=size=$size:rate=25:duration=2,drawbox=color=black:t=fill:enable='lt(t,0.5)'" \
  -f lavfi -i "sine=frequency=330:duration=2" "${h264[@]}" "${aac[@]}" -movflags +faststart -shortest \
  "$work/black-start.mp4"
encode -i "$work/clip.mp4" -c copy -an -movflags +faststart "$work/video-only.mp4"
encode -f lavfi -i "sine=frequency=440:duration=2" -ac 2 -c:a libmp3lame -b:a 64k "$work/audio.mp3"
encode -f lavfi -i "testsrc2=size=$size:rate=25:duration=2" -f lavfi -i "sine=frequency=440:duration=2" \
  -c:v libvpx -b:v 200k -deadline realtime -cpu-used 16 -lag-in-frames 0 -auto-alt-ref 0 -c:a libopus -b:a 48k -shortest "$work/clip.webm"
encode -f lavfi -i "color=c=red@0.5:size=64x48,format=rgba" -frames:v 1 "$work/alpha.png"
encode -f lavfi -i "testsrc2=size=64x48" -frames:v 1 -q:v 4 "$work/photo.jpg"
encode -f lavfi -i "testsrc2=size=64x48" -frames:v 1 -c:v libwebp -quality 70 "$work/photo.webp"

# The seeded account's pictures, clip, track and voice take.
mkdir -p "$work/seed"
still() { encode -f lavfi -i "$1" -frames:v 1 "$work/seed/$2"; }
still "gradients=s=480x270:c0=0x1b2a4a:c1=0xf08a4b:x0=0:y0=0:x1=0:y1=200:nb_colors=2,drawbox=y=180:w=iw:h=90:color=0x0e1a33:t=fill,drawbox=x=300:y=120:w=40:h=40:color=0xffd27a:t=fill" scene-1.png
still "gradients=s=480x270:c0=0x0f3d4c:c1=0x5b2a6e:nb_colors=2:seed=3,drawbox=x=220:y=60:w=30:h=210:color=0xe8e4da:t=fill,drawbox=x=214:y=44:w=42:h=18:color=0xffe08a:t=fill" scene-2.png
still "gradients=s=480x270:c0=0x1c2029:c1=0x55606f:c2=0x2e3a4c:nb_colors=3:seed=7:type=radial,drawbox=y=200:w=iw:h=70:color=0x121820:t=fill,drawbox=x=60:y=150:w=120:h=50:color=0x2b3442:t=fill,drawbox=x=70:y=160:w=14:h=12:color=0xf2c96b:t=fill" scene-3.png
still "gradients=s=480x270:c0=0x8c5a3c:c1=0xe8c39e:nb_colors=2:seed=5,drawbox=x=180:y=70:w=120:h=150:color=0x3b2a22:t=fill,drawbox=x=205:y=95:w=70:h=70:color=0xd9a066:t=fill" still-1.png
still "gradients=s=480x270:c0=0x0b1e3f:c1=0x3f7cac:c2=0x9fd3e6:nb_colors=3:seed=9:type=circular" still-2.png
encode -f lavfi -i "gradients=s=480x270:c0=0x173b2f:c1=0xc9b26b:nb_colors=2:seed=11:speed=0.02,format=yuv420p,drawbox=y=200:w=iw:h=70:color=0x0f2a3a:t=fill[sea];color=c=0xe9e2cf:s=60x24:r=25:d=3[boat];[sea][boat]overlay=x='40+t*60':y=176:shortest=1" \
  -f lavfi -i "sine=frequency=220:duration=3" -t 3 "${h264[@]}" "${aac[@]}" -movflags +faststart -shortest "$work/seed/scene-4.mp4"
encode -ss 1.5 -i "$work/seed/scene-4.mp4" -frames:v 1 "$work/seed/scene-4.png"
# The same frames and clip in the other shapes a film is made in: the frames cut from the middle of the landscape
# ones, the clip drawn again at that size (the boat crosses the lower part of the frame).
for shape in 9x16:270:480 1x1:360:360; do
  IFS=: read -r name width height <<<"$shape"
  mkdir -p "$work/seed/$name"
  for picture in scene-1 scene-2 scene-3 scene-4; do
    encode -i "$work/seed/$picture.png" -vf "crop='min(iw,ih*$width/$height)':'min(ih,iw*$height/$width)',scale=$width:$height" \
      -frames:v 1 "$work/seed/$name/$picture.png"
  done
  sea=$((height * 3 / 4))
  encode -f lavfi -i "gradients=s=${width}x${height}:c0=0x173b2f:c1=0xc9b26b:nb_colors=2:seed=11:speed=0.02,format=yuv420p,drawbox=y=$sea:w=iw:h=ih-$sea:color=0x0f2a3a:t=fill[sea];color=c=0xe9e2cf:s=60x24:r=25:d=3[boat];[sea][boat]overlay=x='t*($width-60)/3':y=$((sea - 24)):shortest=1" \
    -f lavfi -i "sine=frequency=220:duration=3" -t 3 "${h264[@]}" "${aac[@]}" -movflags +faststart -shortest "$work/seed/$name/scene-4.mp4"
done
encode -f lavfi -i "aevalsrc='0.2*sin(2*PI*t*220*pow(2,floor(mod(t*2,8))/6))*exp(-3*mod(t,0.5))':s=44100:d=6" -ac 2 -c:a libmp3lame -b:a 48k "$work/seed/music.mp3"
for variant in 1 2; do
  encode -f lavfi -i "aevalsrc='0.2*sin(2*PI*t*(240+20*$variant)*pow(2,floor(mod(t*3,6))/5))*exp(-2*mod(t,0.33))':s=44100:d=6" \
    -ac 2 -c:a libmp3lame -b:a 48k "$work/seed/song-$variant.mp3"
done
if command -v espeak-ng >/dev/null; then
  espeak-ng -w "$work/seed/voice.wav" "The lamp is lit. Bring the boats home."
else
  encode -f lavfi -i "sine=frequency=180:duration=2" "$work/seed/voice.wav"
fi
encode -i "$work/seed/voice.wav" -ac 1 -c:a libmp3lame -b:a 48k "$work/seed/voice.mp3"
rm -f "$work/seed/voice.wav"

# Bytes no encoder writes on purpose.
node - "$work" <<'EOF'
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const dir = process.argv[2];

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
const pngChunk = (type, data) => {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
};

// EXIF (big-endian TIFF) with one entry: Orientation (0x0112), SHORT, 6; placed right after the JPEG's SOI.
const tiff = Buffer.from([0x4d, 0x4d, 0x00, 0x2a, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0]);
const exif = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
const app1 = Buffer.alloc(4);
app1.writeUInt16BE(0xffe1, 0);
app1.writeUInt16BE(exif.length + 2, 2);
const jpeg = fs.readFileSync(path.join(dir, 'photo.jpg'));
fs.writeFileSync(path.join(dir, 'exif-orientation-6.jpg'), Buffer.concat([jpeg.subarray(0, 2), app1, exif, jpeg.subarray(2)]));

const ihdr = Buffer.alloc(13);
ihdr.writeUInt32BE(100000, 0);
ihdr.writeUInt32BE(100000, 4);
ihdr.set([8, 6, 0, 0, 0], 8);
fs.writeFileSync(path.join(dir, 'oversized.png'), Buffer.concat([
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
  pngChunk('IHDR', ihdr),
  pngChunk('IDAT', zlib.deflateSync(Buffer.alloc(64))),
  pngChunk('IEND', Buffer.alloc(0)),
]));

const noise = Buffer.alloc(4096);
let value = 0x1b873593;
for (let index = 0; index < noise.length; index++) {
  value = (Math.imul(value, 1103515245) + 12345) >>> 0;
  noise[index] = value >>> 24;
}
fs.writeFileSync(path.join(dir, 'corrupt.mp4'), Buffer.concat([fs.readFileSync(path.join(dir, 'clip.mp4')).subarray(0, 64), noise]));
EOF

echo "$version" >"$work/.version"
chmod 755 "$work"
if [ -e "$dir" ]; then
  old=$(mktemp -d "$dir.old.XXXXXX")
  mv "$dir" "$old/"
  mv "$work" "$dir"
  rm -rf "$old"
else
  mv "$work" "$dir"
fi
trap - EXIT
linked
