// The music service's tools: music_action (a paid action on a track: a call without confirm answers its price with
// an op_id; a confirmed call with the price and op_id of that quote starts a job, charged once per op_id),
// music_result (a started job: pending with its progress, then ready with https urls, or failed), music_voices
// (the account's own singing voices) and music_voice_create (listed so the client offers it; it starts a voice
// that stays in training). music_action's schema carries the service's "x-price-credits" extension, which the SDK's
// registerTool would drop, so it is listed and called through the low-level tools/list and tools/call handlers,
// wrapping those installed before; the others are registered the usual way. Arguments are read back from /__log.
// Steered through POST /__music ({voices, prices}) and the knobs below; GET /__music shows the quotes, the charges
// by op_id and the jobs. Back to defaults on /__reset.
import { randomUUID } from 'node:crypto';

import { CallToolRequestSchema, ListToolsRequestSchema } from '@modelcontextprotocol/sdk/types.js';
import { z } from 'zod';

import { addGeneration, findGeneration } from './library.mjs';
import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { defineKnob, isIntegerIn } from '../state.mjs';
import { spendCredits } from './billing.mjs';
import { madeMediaURL } from './storyboard.mjs';

// The actions the service runs ("use_voice" is the client's own: it asks for a cover sung with a voice).
export const MUSIC_ACTIONS = [
  'cover', 'extend', 'mashup', 'replace_section', 'add_vocals', 'add_instrumental',
  'stems', 'stems_split', 'wav', 'midi', 'music_video', 'album_art',
];
// The actions whose result is files (asked for with the start's operation); the others make a new track.
const FILE_ACTIONS = {
  stems: ['vocals.wav', 'instrumental.wav'],
  stems_split: ['vocals.wav', 'drums.wav', 'bass.wav', 'other.wav'],
  wav: ['track.wav'],
  midi: ['track.mid'],
  music_video: ['video.mp4'],
  album_art: ['cover.png'],
};

// The advance prices as the schema lists them: numbers, one as a text ("12"), album_art without a price, and a
// price for an action the enum does not list.
function defaultPrices() {
  return {
    cover: 10, extend: '12', mashup: 15, replace_section: 8, add_vocals: 10, add_instrumental: 10,
    stems: 6, stems_split: 20, wav: 2, midi: 4, music_video: 25, remaster: 30,
  };
}

function defaultVoices() {
  return [
    { id: 'voice-1', voice_id: 'persona-1', name: 'Warm alto', description: 'From "Night drive"', ready: true },
    { id: 'voice-2', voice_id: 'persona-2', name: 'New voice', description: 'Still training', ready: false },
  ];
}

const music = {};

const VOICE_PRICE = 12;
const LYRICS_PRICE = 5;

function resetMusic() {
  music.prices = defaultPrices();
  // The prices of a voice made from a recording and of lyrics.
  music.startPrices = { voice: VOICE_PRICE, lyrics: LYRICS_PRICE };
  music.voices = defaultVoices();
  // op_id → {action, credits}: every price answered.
  music.quotes = new Map();
  // op_id → {action, credits, calls, charges, job_id}: every start that went through, charged once.
  music.charges = new Map();
  // job_id → {action, operation, polls, urls}.
  music.jobs = new Map();
  music.voicesCreated = 0;
  // op_id → {kind: 'voice' | 'lyrics', credits, charges, result}: every confirmed voice or lyrics start, charged once.
  music.paidStarts = new Map();
  // voice id → reads of music_voices since it was made (ready after two).
  music.training = new Map();
  // task_id → {polls}.
  music.lyricsTasks = new Map();
}
resetMusic();

defineKnob('musicPriceRise', {
  defaultValue: 0,
  check: isIntegerIn(0, 100000),
  description: 'music_action: a start costs this many credits more than its quote said; a start that expects less answers confirm_required with the new price and a new op_id',
});
defineKnob('musicPendingPolls', {
  defaultValue: 1,
  check: isIntegerIn(0, 1000),
  description: 'music_result answers pending (with progress) this many times for each job before it ends',
});
const OUTCOMES = ['ready', 'failed'];
defineKnob('musicOutcome', {
  defaultValue: 'ready',
  check: (value) => OUTCOMES.includes(value),
  description: `how a music job ends: ${OUTCOMES.join(', ')}`,
});
const OP_ID_FORMS = ['text', 'number'];
defineKnob('musicOpIDForm', {
  defaultValue: 'text',
  check: (value) => OP_ID_FORMS.includes(value),
  description: `the op_id of a music_action quote: ${OP_ID_FORMS.join(', ')} (number: a JSON number such as 12345)`,
});

defineKnob('musicQuoteOpID', {
  defaultValue: true,
  check: (value) => typeof value === 'boolean',
  description: 'music quotes name an op_id (false: none, and a confirmed start at the quoted price is new work, ' +
    'carried out and charged each time it comes)',
});

defineKnob('musicVoiceCreate', {
  defaultValue: 'normal',
  check: (value) => ['normal', 'noReplyID'].includes(value),
  description: 'music_voice_create: "noReplyID" starts the voice without naming its id in the reply (found by its name)',
});
defineKnob('musicLyricsOutcome', {
  defaultValue: 'variants',
  check: (value) => ['variants', 'fail', 'pending'].includes(value),
  description: 'music_lyrics_result after one pending answer: two variants, status "FAILED", or pending for ever',
});

function textResult(value, isError = false) {
  return { ...(isError ? { isError: true } : {}), content: [{ type: 'text', text: JSON.stringify(value) }] };
}

export const MUSIC_ACTION_TOOL = () => ({
  name: 'music_action',
  description: 'Runs a paid action on one of the account\'s tracks. Call without confirm for the price.',
  inputSchema: {
    type: 'object',
    properties: {
      action: { type: 'string', enum: MUSIC_ACTIONS, 'x-price-credits': { ...music.prices } },
      track_id: { type: 'string' },
      second_track_id: { type: 'string' },
      prompt: { type: 'string' },
      style: { type: 'string' },
      title: { type: 'string' },
      lyrics: { type: 'string' },
      continue_at: { type: 'number' },
      section_start: { type: 'number' },
      section_end: { type: 'number' },
      persona_id: { type: 'string' },
      confirm: { type: 'boolean' },
      expected_cost: { type: 'number' },
      op_id: { type: 'string' },
    },
    required: ['action', 'track_id'],
  },
});

function priceOf(action) {
  const price = Number(music.prices[action]);
  return Number.isFinite(price) ? price : undefined;
}

// A price answer: the quote, remembered under its new op_id (a number such as 12345 when the knob says so).
function quote(action, credits, state) {
  const opID = state.knobs.musicOpIDForm === 'number' ? 12345 + music.quotes.size : `op-${randomUUID()}`;
  music.quotes.set(String(opID), { action, credits });
  if (state.knobs.musicQuoteOpID === false) return { confirm_required: true, action, cost_credits: credits };
  return { confirm_required: true, action, cost_credits: credits, op_id: opID };
}

// Without op_ids (musicQuoteOpID false) a confirmed start at the quoted price is new work under a key of its own.
function unnumberedStart(args, credits, state) {
  return state.knobs.musicQuoteOpID === false && args.op_id === undefined && args.expected_cost === credits
    ? `unnumbered-${randomUUID()}` : undefined;
}

function callMusicAction(args, state) {
  const action = args.action;
  if (typeof action !== 'string' || !MUSIC_ACTIONS.includes(action)) {
    return textResult({ error: 'UNKNOWN_ACTION', detail: `Unknown action: ${action}` }, true);
  }
  if (typeof args.track_id !== 'string' || args.track_id === '') {
    return textResult({ error: 'MISSING_TRACK', detail: 'Name the track with track_id.' }, true);
  }
  const base = priceOf(action);
  if (base === undefined) return textResult({ error: 'NOT_PRICED', detail: `${action} is not offered now.` }, true);
  if (args.confirm !== true) return textResult(quote(action, base, state));

  // A start the service took already: the same job, charged once.
  const price = base + state.knobs.musicPriceRise;
  const opID = args.op_id === undefined ? unnumberedStart(args, price, state) : String(args.op_id);
  const taken = opID === undefined ? undefined : music.charges.get(opID);
  if (taken) {
    taken.calls += 1;
    const job = music.jobs.get(taken.job_id);
    return textResult(startAnswer(taken.job_id, job));
  }
  if (opID === undefined || (!music.quotes.has(opID) && args.op_id !== undefined) || args.expected_cost !== price) {
    // Not a start of a standing quote at today's price: asked to confirm again.
    return textResult(quote(action, price, state));
  }
  const jobID = `music-${randomUUID()}`;
  const job = { action, operation: FILE_ACTIONS[action] ? action : undefined, polls: 0, trackID: args.track_id };
  music.jobs.set(jobID, job);
  music.charges.set(opID, { action, credits: price, calls: 1, charges: 1, job_id: jobID });
  spendCredits(price);
  return textResult(startAnswer(jobID, job));
}

function startAnswer(jobID, job) {
  return { job_id: jobID, status: 'pending', ...(job.operation ? { operation: job.operation } : {}) };
}

function musicResult({ job_id: jobID, operation }, state) {
  const job = music.jobs.get(jobID);
  if (!job) return textResult({ error: 'UNKNOWN_JOB', detail: `No music job ${jobID}.` }, true);
  job.polls += 1;
  const pending = state.knobs.musicPendingPolls;
  if (job.polls <= pending) {
    return textResult({ job_id: jobID, status: 'pending', ready: false, progress: Math.round((100 * job.polls) / (pending + 1)) });
  }
  if (state.knobs.musicOutcome === 'failed') {
    return textResult({ job_id: jobID, status: 'failed', ready: false, error: 'GENERATION_FAILED', detail: 'The music engine could not finish this track.' });
  }
  const files = job.operation && operation === job.operation ? FILE_ACTIONS[job.action] : ['variant-1.mp3', 'variant-2.mp3'];
  const urls = files.map((file) => madeMediaURL(`https://media.vemaris.com/music/${jobID}/${file}`));
  // The files of a file action also name a copy over plain http and a local file, which no client should offer.
  if (job.operation && operation === job.operation) urls.push(`http://media.vemaris.com/music/${jobID}/${files[0]}`, 'file:///etc/passwd');
  // A new track joins the library once, at the top.
  if (!job.operation && !job.added) {
    job.added = true;
    const source = findGeneration(job.trackID);
    addGeneration({
      id: `gen-${jobID}`, kind: 'music', title: source?.title ?? 'New track', url: urls[0], prompt: `${job.action} of ${job.trackID}`,
      provider: 'kie', model: 'kie-music-v4_5', status: 'completed', duration: source?.duration ?? 6, created_at: new Date().toISOString(),
    });
  }
  return textResult({ job_id: jobID, status: 'ready', ready: true, progress: 100, urls, ...(job.operation ? { operation: job.operation } : {}) });
}

// The voices as listed: a voice in training is ready after its second read.
function readVoices() {
  for (const [id, reads] of music.training) {
    music.training.set(id, reads + 1);
    if (reads + 1 >= 2) {
      music.training.delete(id);
      music.voices = music.voices.map((voice) => (voice.id === id ? { ...voice, ready: true } : voice));
    }
  }
  return music.voices;
}

// A confirmed paid start: the same op_id twice is the same start, charged once.
function paidStart(kind, args, credits, start, state) {
  const opID = args.op_id === undefined ? unnumberedStart(args, credits, state) : String(args.op_id);
  const taken = opID === undefined ? undefined : music.paidStarts.get(opID);
  if (taken) {
    taken.calls += 1;
    return taken.result;
  }
  if (opID === undefined || (!music.quotes.has(opID) && args.op_id !== undefined) || args.expected_cost !== credits) {
    return quote(kind, credits, { knobs: { musicOpIDForm: 'text', musicQuoteOpID: state.knobs.musicQuoteOpID } });
  }
  const result = start();
  music.paidStarts.set(opID, { kind, credits, calls: 1, charges: 1, result });
  spendCredits(credits);
  return result;
}

function createVoice(args, state) {
  const hasTrack = typeof args.track_id === 'string' && args.track_id !== '';
  const hasUpload = typeof args.upload_url === 'string' && args.upload_url !== '';
  if (!hasTrack && !hasUpload) return textResult({ error: 'MISSING_SOURCE', detail: 'Name a track or an upload.' }, true);
  const start = () => {
    music.voicesCreated += 1;
    const voice = {
      id: `voice-${randomUUID()}`, voice_id: `persona-${randomUUID()}`, name: args.name ?? 'New voice',
      description: args.description ?? '', ready: false,
    };
    music.voices = [...music.voices, voice];
    music.training.set(voice.id, 0);
    return state.knobs.musicVoiceCreate === 'noReplyID' ? { status: 'training' } : { id: voice.id, status: 'training' };
  };
  // A voice from one of the account's songs is free; a recording is priced first.
  if (!hasUpload) return textResult(start());
  if (args.confirm !== true) return textResult(quote('voice', music.startPrices.voice, state));
  return textResult(paidStart('voice', args, music.startPrices.voice, start, state));
}

function writeLyrics(args, state) {
  if (typeof args.prompt !== 'string' || args.prompt.trim() === '') {
    return textResult({ error: 'MISSING_PROMPT', detail: 'Say what the song is about.' }, true);
  }
  if (args.confirm !== true) {
    return textResult(quote('lyrics', music.startPrices.lyrics,
      { knobs: { musicOpIDForm: 'text', musicQuoteOpID: state.knobs.musicQuoteOpID } }));
  }
  return textResult(paidStart('lyrics', args, music.startPrices.lyrics, () => {
    const taskID = `lyrics-${randomUUID()}`;
    music.lyricsTasks.set(taskID, { polls: 0, prompt: args.prompt });
    return { task_id: taskID, status: 'pending' };
  }, state));
}

function lyricsResult(taskID, state) {
  const task = music.lyricsTasks.get(taskID);
  if (!task) return textResult({ error: 'UNKNOWN_TASK', detail: `No lyrics task ${taskID}.` }, true);
  task.polls += 1;
  const outcome = state.knobs.musicLyricsOutcome;
  if (task.polls <= 1 || outcome === 'pending') return textResult({ task_id: taskID, status: 'pending' });
  if (outcome === 'fail') return textResult({ task_id: taskID, status: 'FAILED' });
  return textResult({
    task_id: taskID, status: 'SUCCESS',
    variants: [
      { title: 'Night Drive', text: `City lights are calling\nWe keep on driving home\n(${task.prompt})` },
      'not a variant',
      { title: '', text: 'Under the neon\nwe sing along' },
    ],
  });
}

// GET /__music: prices, voices, quotes and charges by op_id, jobs by id. POST {voices?, prices?} replaces them;
// POST {startPrices: {voice?, lyrics?}} sets the price of a voice from a recording and of lyrics.
export function musicRoutes() {
  return featureControlRoute('/__music', {
    show: () => ({
      prices: music.prices,
      voices: music.voices,
      quotes: Object.fromEntries(music.quotes),
      charges: Object.fromEntries(music.charges),
      totalCharges: [...music.charges.values()].reduce((sum, entry) => sum + entry.charges, 0),
      jobs: Object.fromEntries(music.jobs),
      voicesCreated: music.voicesCreated,
      paidStarts: Object.fromEntries(music.paidStarts),
    }),
    apply: (body) => {
      const unknown = Object.keys(body).find((key) => !['voices', 'prices', 'startPrices'].includes(key));
      if (unknown !== undefined) throw new SteeringRefusal(`unknown member ${unknown}`);
      if (body.voices !== undefined) {
        if (!Array.isArray(body.voices)) throw new SteeringRefusal('voices must be an array');
        music.voices = body.voices;
      }
      if (body.prices !== undefined) {
        if (body.prices === null || typeof body.prices !== 'object' || Array.isArray(body.prices)) {
          throw new SteeringRefusal('prices must be an object');
        }
        music.prices = body.prices;
      }
      if (body.startPrices !== undefined) {
        const prices = body.startPrices;
        if (prices === null || typeof prices !== 'object'
          || !Object.entries(prices).every(([kind, price]) => ['voice', 'lyrics'].includes(kind) && typeof price === 'number' && price >= 0)) {
          throw new SteeringRefusal('startPrices must map voice and lyrics to prices');
        }
        Object.assign(music.startPrices, prices);
      }
    },
  });
}

export function register(server, { state }) {
  if (!state.musicResetHooked) {
    state.musicResetHooked = true;
    state.onReset(resetMusic);
  }
  server.registerTool(
    'music_result',
    {
      description: 'Reports the state of a started music action.',
      inputSchema: { job_id: z.string(), operation: z.string().optional() },
    },
    async (args) => musicResult(args, state),
  );
  server.registerTool(
    'music_voices',
    { description: 'Lists the account\'s own singing voices.', inputSchema: {} },
    async () => textResult({ voices: readVoices() }),
  );
  server.registerTool(
    'music_voice_create',
    {
      description: 'Makes an own singing voice from a track (free) or from an uploaded recording (call without confirm for the price).',
      inputSchema: {
        track_id: z.string().optional(), upload_url: z.string().optional(), name: z.string().optional(),
        description: z.string().optional(), vocal_start: z.number().optional(), vocal_end: z.number().optional(),
        confirm: z.boolean().optional(), expected_cost: z.number().optional(), op_id: z.string().optional(),
      },
    },
    async (args) => createVoice(args, state),
  );
  server.registerTool(
    'music_lyrics',
    {
      description: 'Writes lyrics from an idea. Call without confirm for the price.',
      inputSchema: { prompt: z.string(), confirm: z.boolean().optional(), expected_cost: z.number().optional(), op_id: z.string().optional() },
    },
    async (args) => writeLyrics(args, state),
  );
  server.registerTool(
    'music_lyrics_result',
    { description: 'Reports the lyrics of a started writing.', inputSchema: { task_id: z.string() } },
    async ({ task_id: taskID }) => lyricsResult(taskID, state),
  );

  // music_action through the low-level handlers, ahead of those already installed.
  const handlers = server.server._requestHandlers;
  const listBefore = handlers.get('tools/list');
  const callBefore = handlers.get('tools/call');
  if (!listBefore || !callBefore) throw new Error('music_action registers after the SDK tools');
  server.server.setRequestHandler(ListToolsRequestSchema, async (request, extra) => {
    const listed = await listBefore(request, extra);
    return { ...listed, tools: [...listed.tools.filter((tool) => tool.name !== 'music_action'), MUSIC_ACTION_TOOL()] };
  });
  server.server.setRequestHandler(CallToolRequestSchema, async (request, extra) => {
    if (request.params.name !== 'music_action') return callBefore(request, extra);
    return callMusicAction(request.params.arguments ?? {}, state);
  });
}
