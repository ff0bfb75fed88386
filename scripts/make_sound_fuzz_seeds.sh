#!/usr/bin/env bash
# Writes the seed corpora of the sound fuzz targets (fuzz/corpus/wady_fuzz,
# music_stream_fuzz, ogg_clip_fuzz): a few tiny members made by kvtool from
# short generated waves, and hand-made damaged ones the stream must survive
# (a loop region of one byte, a member cut one byte after its header).
#
# usage: scripts/make_sound_fuzz_seeds.sh PATH/TO/kvtool
set -euo pipefail
tool=${1:?usage: $0 PATH/TO/kvtool}
root=$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# wave CHANNELS RATE FRAMES OUT: a 16-bit PCM wave of a rising and falling saw.
wave() {
  local channels=$1 rate=$2 frames=$3 bytes=$(($3 * $1 * 2))
  {
    printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16; le16 1; le16 "$channels"
    le32 "$rate"; le32 $((rate * channels * 2)); le16 $((channels * 2)); le16 16
    printf 'data'; le32 "$bytes"
    for ((i = 0; i < frames; ++i)); do
      for ((c = 0; c < channels; ++c)); do le16 $(((i * 1500 * (c + 1)) % 24000 + 20000)); done
    done
  } > "$4"
}

# header CHANNELS RATE COMPRESSED FRAMES DECODED LOOP: a WADY header.
header() {
  printf 'WADY\0\x01'; le16 "$1"; le32 "$2"; le32 "$3"; le32 "$4"; le32 "$5"; le32 "$6"
  le16 7; le16 65529  # running values at the loop: 7 and -7
  le16 1; le16 "$1"; le32 "$2"; le32 $(($2 * $1 * 2)); le16 $(($1 * 2)); le16 16
}

mkdir -p "$root"/{wady_fuzz,music_stream_fuzz,ogg_clip_fuzz}
wave 1 8000 40 "$work/mono.wav"
wave 2 1000 24 "$work/stereo.wav"
"$tool" wady encode --coding ramp "$work/mono.wav" "$root/wady_fuzz/effect_mono" > /dev/null
"$tool" wady encode --coding ramp "$work/stereo.wav" "$root/wady_fuzz/effect_stereo" > /dev/null
"$tool" wady encode --coding byte "$work/mono.wav" "$root/music_stream_fuzz/music_mono" > /dev/null
"$tool" wady encode --coding byte --loop-start 10 "$work/stereo.wav" "$root/music_stream_fuzz/music_stereo_loop" > /dev/null
cp "$root/music_stream_fuzz/music_stereo_loop" "$root/wady_fuzz/music_stereo_loop"

# Byte 4 of a WADY header is never read by the engine; the stream target
# takes its block size from it (1 + 16 x byte frames): 1 gives 17 frames.
blocks17() { printf 'WADY\x01'; tail -c +6 "$1"; }

# Stereo music whose 41 bytes of data end in a loop of one byte, less than a
# frame; and the same member cut one byte after its header.
deltas() { for ((i = 0; i < $1; ++i)); do printf '\x01\x41'; done; }
{ header 2 1000 41 20 80 40; deltas 20; printf '\x81'; } > "$work/one_byte_loop"
blocks17 "$work/one_byte_loop" > "$root/music_stream_fuzz/one_byte_loop"
head -c 49 "$root/music_stream_fuzz/one_byte_loop" > "$root/music_stream_fuzz/cut_after_header"
# Mono, a loop start inside the data, and one past its end.
{ header 1 1000 30 30 60 29; deltas 15; } > "$work/mono_last_byte_loop"
blocks17 "$work/mono_last_byte_loop" > "$root/music_stream_fuzz/mono_last_byte_loop"
{ header 2 1000 30 15 60 31; deltas 15; } > "$work/loop_past_end"
blocks17 "$work/loop_past_end" > "$root/music_stream_fuzz/loop_past_end"
cp "$work/one_byte_loop" "$root/wady_fuzz/one_byte_loop"
head -c 49 "$work/one_byte_loop" > "$root/wady_fuzz/cut_after_header"

# A voice: a tiny game's voice archive, made by kvtool build, and its member.
mkdir -p "$work/game/scripts" "$work/game/voice"
printf 'x\n' > "$work/game/scripts/main.txt"
wave 1 8000 400 "$work/game/voice/V1.wav"
"$tool" build "$work/game" "$work/out" > /dev/null
"$tool" extract --media "$work/out/kv_ogg1.kvl" V1 -o "$work/voice" > /dev/null
cp "$work/voice/V1" "$root/ogg_clip_fuzz/voice_mono"
