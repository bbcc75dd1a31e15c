// The finished film an export of the seeded account assembles: the film's shot scenes' clips one after another, in
// the film's own shape (a small size of it), with their sound (silence where a clip has none). It is made with
// ffmpeg the first time a set of clips is assembled in a shape and kept for the life of the process, so that the
// same film exported again, or by the next test, costs nothing; the media routes serve it as "films/<key>.mp4", a
// request that comes while it is being made answered once it is made.
// Clips this stand-in does not serve, or a film without one, leave the export to its fixture film.
import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

// The size a finished film is made at, by its format; any other format is made landscape.
const SIZES = { '16:9': [480, 270], '9:16': [270, 480], '1:1': [360, 360], '4:3': [360, 270], '3:4': [270, 360] };
const LANDSCAPE = SIZES['16:9'];

// key → {making: Promise, bytes: Buffer|null, failed: bool}.
const cuts = new Map();
// (address) → the bytes this stand-in serves under it, or null; set by the media routes.
let readMedia = () => null;

export function setFilmCutMediaReader(reader) {
  readMedia = reader;
}

function cutOfObject(objectKey) {
  const match = /^films\/([0-9a-f]{64})\.mp4$/.exec(objectKey);
  return match ? cuts.get(match[1]) : undefined;
}

// The bytes of a finished film under its object key ("films/<key>.mp4"), or null (also while it is being made).
export function madeFilmObject(objectKey) {
  return cutOfObject(objectKey)?.bytes ?? null;
}

// Resolves once the film under the object key is made (at once for any other key): its address is named as soon
// as its export ends, and a client asking for it meanwhile is answered when it is there.
export async function filmObjectMade(objectKey) {
  const cut = cutOfObject(objectKey);
  if (cut && !cut.bytes) await cut.making;
}

export function filmSize(aspectRatio) {
  return SIZES[aspectRatio] ?? LANDSCAPE;
}

// The clips of the film's shot scenes in the film's order, each as this stand-in serves it.
function shotClips(film) {
  const scenes = [...(film.scenes ?? [])].sort((a, b) => (a.pos ?? 0) - (b.pos ?? 0));
  const clips = [];
  for (const scene of scenes) {
    if (typeof scene.video_url !== 'string' || scene.in_film === false) continue;
    const bytes = readMedia(scene.video_url);
    if (!bytes) return [];
    clips.push(bytes);
  }
  return clips;
}

async function probeClip(file) {
  const { stdout } = await run('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,duration:format=duration',
    '-of', 'json', file]);
  const probe = JSON.parse(stdout);
  const streams = probe.streams ?? [];
  const video = streams.find((stream) => stream.codec_type === 'video');
  const seconds = Number(video?.duration ?? probe.format?.duration);
  return {
    hasAudio: streams.some((stream) => stream.codec_type === 'audio'),
    seconds: Number.isFinite(seconds) && seconds > 0 ? seconds : 3,
  };
}

async function makeFilm(clips, [width, height]) {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'qaservice-film-'));
  try {
    const files = [];
    for (const [index, bytes] of clips.entries()) {
      const file = path.join(dir, `scene-${index + 1}.mp4`);
      await fs.writeFile(file, bytes);
      files.push(file);
    }
    const probes = await Promise.all(files.map(probeClip));
    const parts = probes.map(({ hasAudio, seconds }, index) => {
      const picture = `[${index}:v]scale=${width}:${height}:force_original_aspect_ratio=decrease,`
        + `pad=${width}:${height}:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=25,format=yuv420p,trim=0:${seconds},setpts=PTS-STARTPTS[v${index}]`;
      const sound = hasAudio
        ? `[${index}:a]aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo,apad,atrim=0:${seconds},asetpts=PTS-STARTPTS[a${index}]`
        : `anullsrc=r=44100:cl=stereo,atrim=0:${seconds},asetpts=PTS-STARTPTS[a${index}]`;
      return `${picture};${sound}`;
    });
    const joined = probes.map((_, index) => `[v${index}][a${index}]`).join('');
    const filter = `${parts.join(';')};${joined}concat=n=${probes.length}:v=1:a=1[v][a]`;
    const out = path.join(dir, 'film.mp4');
    await run('ffmpeg', ['-nostdin', '-hide_banner', '-loglevel', 'error', '-y', ...files.flatMap((file) => ['-i', file]),
      '-filter_complex', filter, '-map', '[v]', '-map', '[a]', '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '30',
      '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-b:a', '48k', '-movflags', '+faststart', '-threads', '2', out]);
    return await fs.readFile(out);
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
}

// The finished film of `film` as it stands: {state: "none"} when it has no clip this stand-in serves, "making"
// while ffmpeg makes it (begun by this call) or "ready", both with its object key, or "failed".
export function filmCut(film) {
  const clips = shotClips(film);
  if (clips.length === 0) return { state: 'none' };
  const size = filmSize(film.aspect_ratio);
  const hash = crypto.createHash('sha256');
  hash.update(size.join('x'));
  for (const clip of clips) hash.update(crypto.createHash('sha256').update(clip).digest());
  const key = hash.digest('hex');
  let cut = cuts.get(key);
  if (!cut) {
    cut = { bytes: null, failed: false };
    cut.making = makeFilm(clips, size).then((bytes) => {
      cut.bytes = bytes;
    }, (error) => {
      cut.failed = true;
      console.error(`qaservice: the film could not be assembled: ${error.message}`);
    });
    cuts.set(key, cut);
  }
  if (cut.failed) return { state: 'failed' };
  return { state: cut.bytes ? 'ready' : 'making', objectKey: `films/${key}.mp4` };
}
