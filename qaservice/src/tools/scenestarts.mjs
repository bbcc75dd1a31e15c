// The storyboard editing reads that change nothing: the voice catalogue (list_voices, paged and filtered, with
// facets; 60 voices of the catalogue provider "elevenlabs", whose previews are the media fixture audio.mp3; every
// argument honoured, another provider an error result) and the price of starting a scene's medium (start_scene_generation asked with "confirm": false). A start
// without "confirm" is the server's default the client must never rely on: it starts and charges, and is recorded as
// a violation that money tests expect to stay empty. Steered and read through /__scene-starts (loopback only); back
// to defaults on /__reset.
//
//   POST /__scene-starts  each member optional: {"prices": {"image": n, "video": n, "audio": n},
//                         "priceForm": "number"|"text"|"absent", "startOnPricing": bool, "readyAfterPolls": n,
//                         "reset": true (back to defaults first),
//                         "imports": {id: {"readyAfter": n, "outcome": "completed"|"failed"|"COMPLETED", "error": text,
//                                          "storyboard_id": id, "scene_uid": uid, "kind": "image"|"video"}},
//                         "packetPreflight": "ok"|"issues"|"unverified", "quoteDelayMs": n (pricing calls held open),
//                         "packetTool": bool (whether sessions opened from now on list prepare_scene_render),
//                         "packetDelayMs": n (prepare_scene_render answers that long after recording its packet),
//                         "voicesFailOnce": text (the next list_voices answers an error result with this text),
//                         "declineStarts": n (the next n confirmed starts answer {"accepted": false}: nothing is
//                         started or charged)}
//   GET  /__scene-starts  {"quotes": [...], "starts": [...], "violations": [...], "statusCalls": n, "balance": n,
//                          "packets": [...], "mostQuotesInFlight": n, "voiceRequests": [the list_voices arguments]}
// A start charges its op_id once (a repeat answers the same job); a start by a call without "confirm": true is a
// violation. generation_status moves each started render on per call: running, then ready. An import that names its
// film and scene puts the media on that scene when it completes, once ("attached" counts how often it did).
// prepare_scene_render answers a scene's render packet: its prompt, shape, duration and https references (the
// character sheet and the previous shot, as first frame of a clip or as a further picture of a frame; one with a role
// no tool takes, one on plain http, both to be dropped), and a preflight that passes, lists issues, or says "ok":
// false without any. GET lists the packets prepared.
import { setTimeout as sleep } from 'node:timers/promises';

import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { directedSceneMedia, findFilm } from './storyboard.mjs';

const LANGUAGES = [
  ['en-US', 'English (US)'],
  ['de', 'German'],
  ['pt-BR', 'Portuguese (Brazil)'],
];
const GENDERS = ['female', 'male'];
const ACCENTS = ['neutral', 'warm', 'raspy'];
const DESCRIPTIONS = ['Calm storyteller', 'Bright announcer', 'Low and gentle', 'Crisp newsreader', 'Playful'];
// The one provider whose library the stand-in holds: the catalogue provider of the built-in voice configuration.
const CATALOGUE_PROVIDER = 'elevenlabs';
// A fixture of scripts/media-fixtures.sh, served by the media hosts.
const PREVIEW_URL = 'https://media.vemaris.com/audio.mp3';
// A sample that is gone from every media host: the voice that has it plays nothing.
const DEAD_PREVIEW_URL = 'https://media.vemaris.com/gone/voice-7.mp3';

const editing = {};

function resetEditing() {
  editing.voices = Array.from({ length: 60 }, (_, index) => {
    const number = index + 1;
    return {
      voice_id: `v-${number}`,
      name: `Voice ${number}`,
      language: LANGUAGES[index % LANGUAGES.length][0],
      gender: GENDERS[index % GENDERS.length],
      accent: ACCENTS[index % ACCENTS.length],
      category: number % 10 === 0 ? 'cloned' : 'premade',
      description: DESCRIPTIONS[index % DESCRIPTIONS.length],
      preview_url: number === 7 ? DEAD_PREVIEW_URL : PREVIEW_URL,
      mine: number % 10 === 0,
    };
  });
  editing.voiceRequests = [];
  editing.voicesFailOnce = null;
  editing.prices = { image: 4, video: 12.5, audio: 2 };
  editing.priceForm = 'number';
  editing.quotes = [];
  editing.starts = [];
  editing.violations = [];
  // A server that starts (and charges) on a pricing call, as a faulty one would.
  editing.startOnPricing = false;
  // Confirmed starts still to be answered {"accepted": false}, starting and charging nothing.
  editing.declineStarts = 0;
  // generation_status polls a started render stays working before it is ready.
  editing.readyAfterPolls = 2;
  editing.statusCalls = 0;
  editing.balance = 500;
  // The started renders still working: {storyboard_id, uid, key, polls}.
  editing.renders = [];
  // Media imports the storyboard runs as jobs: import id → {readyAfter, outcome, error, polls}.
  editing.imports = new Map();
  editing.packetPreflight = 'ok';
  editing.packetTool = true;
  editing.packets = [];
  editing.quoteDelayMs = 0;
  editing.packetDelayMs = 0;
  editing.quotesInFlight = 0;
  editing.mostQuotesInFlight = 0;
}
resetEditing();

const PACKET_MEDIA = 'https://cdn.vemaris.com/packets';

function renderPacket(storyboardID, uid, kind) {
  const film = findFilm(storyboardID);
  const scene = film?.scenes.find((candidate) => candidate.uid === uid);
  const id = `packet-${editing.packets.length + 1}`;
  // The previous shot keeps the scene in line: a clip starts from it, a frame takes it as one more picture to match
  // (a frame has no first frame of its own, so an image packet never names one).
  const continuityRole = kind === 'image' ? 'referenceImages' : 'firstFrame';
  const packet = {
    render_packet_id: id,
    prompt: `${scene?.video_prompt ?? scene?.image_prompt ?? 'The planned shot'} (continuity from the board)`,
    negative_prompt: 'blurry, extra fingers',
    aspect_ratio: film?.aspect_ratio ?? '16:9',
    duration: typeof scene?.duration === 'number' ? scene.duration : 6,
    references: [
      { url: `${PACKET_MEDIA}/${id}/character.png`, role: 'referenceImages', purpose: 'character', required: true },
      { url: `${PACKET_MEDIA}/${id}/previous.png`, role: continuityRole, purpose: 'continuity', required: false },
      { url: `${PACKET_MEDIA}/${id}/mood.png`, role: 'moodBoard' },
      { url: `http://cdn.vemaris.com/packets/${id}/plain.png`, role: 'reference' },
    ],
  };
  if (editing.packetPreflight === 'issues')
    packet.preflight = { ok: false, issues: [{ message: 'The character sheet for Mara is missing.' }, { message: 'Scene 2 has no frame.' }] };
  else if (editing.packetPreflight === 'unverified') packet.preflight = { ok: false };
  else packet.preflight = { ok: true, issues: [] };
  editing.packets.push({ storyboard_id: storyboardID, scene: uid, kind, id, preflight: editing.packetPreflight });
  return packet;
}

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function facet(voices, key, labels = new Map()) {
  const counts = new Map();
  for (const voice of voices) counts.set(voice[key], (counts.get(voice[key]) ?? 0) + 1);
  return [...counts].map(([code, count]) => ({ code, label: labels.get(code) ?? code, count }));
}

export function register(server, { state }) {
  if (!state.sceneStartsResetHooked) {
    state.sceneStartsResetHooked = true;
    state.onReset(resetEditing);
  }

  server.registerTool(
    'list_voices',
    {
      description: "A voice provider's library, a page at a time, with the facets of the voices that match.",
      inputSchema: {
        provider: z.string(),
        mine_only: z.boolean().optional(),
        offset: z.number().int().min(0).optional(),
        limit: z.number().int().min(1).max(50).optional(),
        language: z.string().optional(),
        gender: z.string().optional(),
        q: z.string().optional(),
      },
    },
    async (args) => {
      const { provider, mine_only: mineOnly = false, offset = 0, limit = 20, language, gender, q } = args;
      editing.voiceRequests.push(args);
      if (editing.voicesFailOnce !== null) {
        const message = editing.voicesFailOnce;
        editing.voicesFailOnce = null;
        return { content: [{ type: 'text', text: message }], isError: true };
      }
      if (provider !== CATALOGUE_PROVIDER) {
        return { content: [{ type: 'text', text: `The voice provider ${provider} has no library here.` }], isError: true };
      }
      const owned = editing.voices.filter((voice) => !mineOnly || voice.mine);
      const query = (q ?? '').trim().toLowerCase();
      const matching = owned.filter(
        (voice) =>
          (language === undefined || voice.language === language) &&
          (gender === undefined || voice.gender === gender) &&
          (query === '' || voice.name.toLowerCase().includes(query) || voice.description.toLowerCase().includes(query)),
      );
      const answer = {
        voices: matching.slice(offset, offset + limit),
        facets: {
          languages: facet(owned, 'language', new Map(LANGUAGES)),
          genders: facet(owned, 'gender'),
          accents: facet(owned, 'accent'),
        },
      };
      if (offset + limit < matching.length) answer.next_offset = offset + limit;
      return text(answer);
    },
  );

  server.registerTool(
    'start_scene_generation',
    {
      description: "Starts making a scene's picture, clip, last frame or sound; with confirm false it only prices the start.",
      inputSchema: {
        storyboard_id: z.any(),
        scene: z.object({ uid: z.any() }).passthrough(),
        kind: z.enum(['image', 'video', 'audio', 'last_frame']),
        confirm: z.boolean().optional(),
        expected_cost: z.number().optional(),
        op_id: z.string().optional(),
        edit: z.boolean().optional(),
        instruction: z.string().optional(),
        force: z.boolean().optional(),
      },
    },
    async ({ storyboard_id, scene, kind, confirm, expected_cost, op_id }) => {
      const entry = { storyboard_id, scene: scene.uid, kind, op_id: op_id ?? null };
      const price = editing.prices[kind === 'last_frame' ? 'image' : kind];
      if (confirm === false && !editing.startOnPricing) {
        editing.quotes.push(entry);
        // A pricing call held open this long, so that a test can see how many are asked at once.
        editing.quotesInFlight += 1;
        editing.mostQuotesInFlight = Math.max(editing.mostQuotesInFlight, editing.quotesInFlight);
        if (editing.quoteDelayMs > 0) await sleep(editing.quoteDelayMs);
        editing.quotesInFlight -= 1;
        const answer = { confirm_required: true, balance_credits: editing.balance };
        if (op_id !== undefined) answer.op_id = op_id;
        if (editing.priceForm === 'number') answer.cost_credits = price;
        if (editing.priceForm === 'text') answer.cost_credits = String(price);
        if (editing.balance > 0) answer.share_of_balance_pct = (100 * price) / editing.balance;
        return text(answer);
      }
      const known = editing.starts.find((start) => op_id !== undefined && start.op_id === op_id);
      if (known) return text({ started: true, job_id: known.job_id, duplicate: true });
      if (confirm === true && editing.declineStarts > 0) {
        editing.declineStarts -= 1;
        return text({ accepted: false });
      }
      // A confirmed start at another price than the one asked for starts nothing.
      if (confirm === true && expected_cost !== undefined && Math.abs(expected_cost - price) > 0.5) {
        return text({ confirm_required: true, cost_credits: price, detail: `The price is now ${price} credits.` });
      }
      const start = { ...entry, job_id: `job-${editing.starts.length + 1}`, charged: price };
      editing.starts.push(start);
      editing.balance -= price;
      if (confirm !== true) editing.violations.push({ ...start, reason: `started without "confirm": true` });
      const film = findFilm(storyboard_id);
      const target = film?.scenes.find((candidate) => String(candidate.uid) === String(scene.uid));
      if (target) {
        const key = kind === 'video' ? 'video_status' : kind === 'audio' ? 'audio_status' : 'image_status';
        target[key] = 'queued';
        // A director's new film gets its frame or clip from the seed's media when the render is ready.
        const media = directedSceneMedia(storyboard_id, scene.uid, kind);
        editing.renders.push({ storyboard_id: String(storyboard_id), uid: String(scene.uid), key, polls: 0, media });
      }
      return text({ started: true, job_id: start.job_id, charged_credits: start.charged });
    },
  );

  registerImportStatus(server);
  if (editing.packetTool) registerRenderPackets(server);

  server.registerTool(
    'generation_status',
    {
      description: "The render statuses of a film's scenes; each call moves the started renders on.",
      inputSchema: { storyboard_id: z.any() },
    },
    async ({ storyboard_id }) => {
      editing.statusCalls += 1;
      const film = findFilm(storyboard_id);
      if (!film) return { content: [{ type: 'text', text: JSON.stringify({ error: 'NOT_FOUND', detail: 'No such film.' }) }], isError: true };
      for (const render of editing.renders.filter((each) => each.storyboard_id === String(film.storyboard_id))) {
        const scene = film.scenes.find((candidate) => String(candidate.uid) === render.uid);
        render.polls += 1;
        const ready = render.polls >= (render.readyAfter ?? editing.readyAfterPolls);
        if (scene) {
          scene[render.key] = ready ? 'ready' : 'running';
          if (ready && render.key === 'video_status') scene.has_video = true;
          if (ready && render.key === 'image_status') scene.has_image = true;
          if (ready && render.media) Object.assign(scene, render.media);
        }
      }
      editing.renders = editing.renders.filter((render) => render.polls < (render.readyAfter ?? editing.readyAfterPolls));
      return text({
        scenes: film.scenes.map((scene) => ({
          uid: scene.uid,
          image_status: scene.image_status ?? '',
          video_status: scene.video_status ?? '',
          composing: false,
        })),
      });
    },
  );
}

// A render under way that generation_status follows like a started one: the scene's status `key` ("image_status" or
// "video_status") turns ready (the medium `media` put on the scene) after `readyAfter` polls. For seeded films.
export function addRunningRender({ storyboard_id, uid, key, readyAfter, media }) {
  editing.renders.push({ storyboard_id: String(storyboard_id), uid: String(uid), key, polls: 0, readyAfter, media });
}

// Puts a completed import's media on its scene, when the plan named one.
function attachImported(entry) {
  const scene = findFilm(entry.target.storyboard_id)?.scenes.find((candidate) => candidate.uid === entry.target.scene_uid);
  if (!scene) return;
  if (entry.target.kind === 'image') scene.image_status = 'ready';
  else {
    scene.video_status = 'ready';
    scene.has_video = true;
  }
  entry.attached += 1;
}

function registerRenderPackets(server) {
  server.registerTool(
    'prepare_scene_render',
    {
      description: "Prepares a scene's render on another service: its prompt, references and a preflight check.",
      inputSchema: { storyboard_id: z.any(), scene: z.object({ uid: z.any() }).passthrough(), kind: z.string().optional() },
    },
    async ({ storyboard_id, scene, kind }) => {
      if (!findFilm(storyboard_id))
        return { content: [{ type: 'text', text: JSON.stringify({ error: 'NOT_FOUND', detail: 'No such storyboard.' }) }], isError: true };
      const packet = renderPacket(storyboard_id, scene.uid, kind ?? 'video');
      if (editing.packetDelayMs > 0) await sleep(editing.packetDelayMs);
      return text(packet);
    },
  );
}

function registerImportStatus(server) {
  server.registerTool(
    'scene_media_import_status',
    {
      description: 'The state of a scene media import: running, then its outcome once it has been asked often enough.',
      inputSchema: { import_id: z.any() },
    },
    async ({ import_id }) => {
      const entry = editing.imports.get(String(import_id));
      if (!entry) return { content: [{ type: 'text', text: JSON.stringify({ error: 'NOT_FOUND', detail: 'No such import.' }) }], isError: true };
      entry.polls += 1;
      if (entry.polls < entry.readyAfter) return text({ import_id, status: 'running' });
      const answer = { import_id, status: entry.outcome };
      if (entry.outcome !== 'failed' && entry.attached === 0) attachImported(entry);
      if (entry.outcome === 'failed' && entry.error !== undefined) answer.error = entry.error;
      return text(answer);
    },
  );
}

export function sceneStartRoutes() {
  return featureControlRoute('/__scene-starts', {
    show: () => ({
      quotes: editing.quotes,
      starts: editing.starts,
      violations: editing.violations,
      statusCalls: editing.statusCalls,
      balance: editing.balance,
      imports: Object.fromEntries(editing.imports),
      packets: editing.packets,
      mostQuotesInFlight: editing.mostQuotesInFlight,
      voiceRequests: editing.voiceRequests,
    }),
    apply: (body) => {
      // Tests whose service outlives one case start from a clean ledger.
      if (body.reset === true) resetEditing();
      if (body.voicesFailOnce !== undefined) {
        if (typeof body.voicesFailOnce !== 'string' || body.voicesFailOnce === '') throw new SteeringRefusal('voicesFailOnce must be a text');
        editing.voicesFailOnce = body.voicesFailOnce;
      }
      if (body.prices !== undefined) {
        if (body.prices === null || typeof body.prices !== 'object') throw new SteeringRefusal('prices must be an object');
        Object.assign(editing.prices, body.prices);
      }
      if (['number', 'text', 'absent'].includes(body.priceForm)) editing.priceForm = body.priceForm;
      if (typeof body.startOnPricing === 'boolean') editing.startOnPricing = body.startOnPricing;
      if (Number.isInteger(body.declineStarts) && body.declineStarts >= 0) editing.declineStarts = body.declineStarts;
      if (typeof body.packetTool === 'boolean') editing.packetTool = body.packetTool;
      if (Number.isInteger(body.quoteDelayMs) && body.quoteDelayMs >= 0) editing.quoteDelayMs = body.quoteDelayMs;
      if (Number.isInteger(body.packetDelayMs) && body.packetDelayMs >= 0) editing.packetDelayMs = body.packetDelayMs;
      if (body.packetPreflight !== undefined) {
        if (!['ok', 'issues', 'unverified'].includes(body.packetPreflight)) throw new SteeringRefusal('unknown packetPreflight');
        editing.packetPreflight = body.packetPreflight;
      }
      if (body.imports !== undefined) {
        if (body.imports === null || typeof body.imports !== 'object') throw new SteeringRefusal('imports must be an object');
        for (const [id, plan] of Object.entries(body.imports)) {
          const outcome = plan?.outcome ?? 'completed';
          if (!['completed', 'failed', 'COMPLETED'].includes(outcome)) throw new SteeringRefusal(`unknown outcome ${outcome}`);
          const readyAfter = Number.isInteger(plan?.readyAfter) && plan.readyAfter >= 1 ? plan.readyAfter : 1;
          const target = { storyboard_id: plan?.storyboard_id, scene_uid: plan?.scene_uid, kind: plan?.kind ?? 'video' };
          editing.imports.set(id, { readyAfter, outcome, error: plan?.error, polls: 0, target, attached: 0 });
        }
      }
      if (Number.isInteger(body.readyAfterPolls) && body.readyAfterPolls >= 1) editing.readyAfterPolls = body.readyAfterPolls;
    },
  });
}
