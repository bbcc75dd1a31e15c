// The tools and effects catalogue: list_tools (groups and tools), list_effects (paged by 20 by default, by
// category), run_tool and run_effect (without "confirm" a quote with an op_id; with it a run that charges its op_id
// once from the account's balance and answers a ticket for media or a text with words),
// tool_result (a ticket stays running for a number of polls, may fail once with a transient error, then finishes),
// delete_voice, list_trends, run_trend (quote, then a job charged once per op_id) and video_result. list_voices and
// list_agents are the storyboard editing's and the directors' own. Steered and read through /__catalogue
// (loopback only); back to defaults on /__reset.
//
//   POST /__catalogue  each member optional: {"delayMs": {tool: n} (answers held that long, past a client's
//                      limit when asked), "noPrice": bool (quotes name no cost_credits), "quoteOpID": bool (quotes
//                      carry an op_id; without one the run tool still declares it), "runningPolls": n (polls of a
//                      ticket or trend job that still answer running), "transientFailureOnce": bool (the next
//                      poll, tool_result or video_result, answers an error result), "trendFailure": text or null (a
//                      trend job past its running polls reports failed with this text), "rightsInSchema": bool (run_tool declares rights_confirmed in sessions
//                      opened from now on), "opIDInSchema": bool (run_tool, run_effect and run_trend declare op_id in
//                      sessions opened from now on; false: a confirmed run carries none and is new work each time), "prices": {tool or effect: credits}, "tariffs": {tool id: tariff}
//                      (the tariff list_tools shows for that tool and run_tool follows: a tool listed free is then
//                      quoted and charged like any paid one), "blankRunAnswers": n (the next n confirmed runs of a
//                      tool, an effect or a trend are carried out and charged, then answered with neither a result,
//                      a ticket nor a job; a repeat of the op_id answers the run's own answer; counts down),
//                      "misnameRunAnswers": n (the next n confirmed runs of a tool, an effect or a trend are carried
//                      out and charged, then answered with another op_id than the one sent; a repeat of the op_id
//                      answers the run's own answer; counts down)}
//   GET  /__catalogue  {"charges": {op_id: {tool, credits}}, "calls": [{tool, args}], "deletedVoices": [...],
//                       "balance": n}
import { randomUUID } from 'node:crypto';
import { setTimeout as sleep } from 'node:timers/promises';

import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { catalogueEffects, catalogueGroups, catalogueTools } from '../catalogue/index.mjs';
import { ownMediaURL } from '../routes/media.mjs';
import { balanceCredits, spendCredits } from './billing.mjs';
import { madeMediaURL } from './storyboard.mjs';

// Fixtures of scripts/media-fixtures.sh, served by the media hosts.
const MEDIA = {
  image: 'https://media.vemaris.com/image.png',
  video: 'https://media.vemaris.com/clip.mp4',
  audio: 'https://media.vemaris.com/audio.mp3',
};

// A trend's preview as listed: on the service's media host, or, when this stand-in serves seeded media, the same
// fixture under the same key on its own /media route (the service's media host is out of a client's reach here, so
// the trend sheet would show a clip that cannot be played).
function listedTrend(trend, state) {
  const seeded = state?.describe?.()?.seedMediaBase;
  if (!trend.preview) return trend;
  const { video_url, poster_url } = trend.preview;
  return { ...trend, preview: { ...trend.preview, video_url: ownMediaURL(video_url, seeded), poster_url: ownMediaURL(poster_url, seeded) } };
}

// An effect as listed: its thumbnail and preview on the stand-in's own media route as a trend's preview is.
function listedEffect(effect, state) {
  const seeded = state?.describe?.()?.seedMediaBase;
  const listed = { ...effect };
  for (const key of ['thumbnail_url', 'preview_video_url']) {
    if (typeof effect[key] === 'string') listed[key] = ownMediaURL(effect[key], seeded);
  }
  return listed;
}

// The catalogue's own entries (shared with the program's tests), and effects enough to page through.
const TOOLS = catalogueTools();
const GROUPS = catalogueGroups();
const EFFECT_CATEGORIES = ['motion', 'style'];
const EFFECTS = [
  ...catalogueEffects(),
  ...Array.from({ length: 43 }, (_, index) => ({
    slug: `effect-${index + 1}`,
    name: `Effect ${index + 1}`,
    tagline: 'A look for your clip.',
    category: EFFECT_CATEGORIES[index % EFFECT_CATEGORIES.length],
    thumbnail_url: MEDIA.image,
    credits_estimate: 5,
  })),
];

const TRENDS = [
  { slug: 'dance', title: 'Dance', tagline: 'Your photo dances.', aspect_ratio: '9:16', duration: 8,
    photos: [{ label: 'You' }], resolutions: ['480p', '720p'], default_resolution: '480p', prices: { '480p': 20, '720p': 35 },
    preview: { video_url: MEDIA.video, poster_url: MEDIA.image } },
  { slug: 'hug', title: 'Hug', tagline: 'Two photos, one hug.', duration: 5, photos: [{ label: 'First' }, { label: 'Second' }],
    resolutions: ['480p', '720p'], prices: { '480p': 25, '720p': 40 }, preview: { poster_url: MEDIA.image } },
];

const cat = {};

function resetCatalogue() {
  cat.delayMs = {};
  cat.noPrice = false;
  cat.quoteOpID = true;
  cat.runningPolls = 2;
  cat.transientFailureOnce = false;
  cat.trendFailure = null;
  cat.rightsInSchema = true;
  cat.opIDInSchema = true;
  cat.blankRunAnswers = 0;
  cat.misnameRunAnswers = 0;
  // Credits by tool id or effect slug; any other costs 4.
  cat.prices = { image_upscale: 4, lip_sync: 30 };
  // Tool id → the tariff listed in place of the catalogue's own.
  cat.tariffs = {};
  // op_id → { tool, credits, answer }: each op_id is charged once; a repeat answers the first run's answer.
  cat.charges = new Map();
  // run id → { kind, polls, result }.
  cat.runs = new Map();
  // trend job id → { slug, polls }.
  cat.jobs = new Map();
  cat.calls = [];
  cat.deletedVoices = [];
}
resetCatalogue();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

// What a confirmed run that was just charged answers: its own answer, or, while blankRunAnswers counts, one that
// names neither a result, a ticket nor a job.
function chargedAnswer(answer) {
  if (cat.blankRunAnswers > 0) {
    cat.blankRunAnswers -= 1;
    return text({ accepted: true });
  }
  if (cat.misnameRunAnswers > 0) {
    cat.misnameRunAnswers -= 1;
    return text({ ...answer, op_id: `op-${randomUUID()}` });
  }
  return text(answer);
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

async function record(tool, args) {
  cat.calls.push({ tool, args });
  const delay = cat.delayMs[tool];
  if (delay) await sleep(delay);
}

function priceOf(id) {
  return cat.prices[id] ?? 4;
}

function quoteAnswer(id, tool) {
  const answer = { confirm_required: true, estimate: tool === 'run_effect' };
  if (!cat.noPrice) answer.cost_credits = priceOf(id);
  if (cat.quoteOpID) answer.op_id = randomUUID();
  return answer;
}

// What a confirmed or free run of a tool answers: a ticket for media, a text with words, a voice.
function runAnswer(id) {
  const tool = TOOLS.find((entry) => entry.id === id);
  const kind = tool?.result ?? 'image';
  if (kind === 'text') {
    return { ready: true, kind: 'text', text: 'Hello there', words: [
      { text: 'Hello', start: 0, end: 0.4 }, { word: 'there', start: 0.5, end: 0.9, speaker: 1 }] };
  }
  const runID = `run-${cat.runs.size + 1}`;
  cat.runs.set(runID, { kind, polls: 0, url: madeMediaURL(MEDIA[kind] ?? MEDIA.image) });
  return { ready: false, run_id: runID, kind };
}

// A confirmed paid run: the price must be the one quoted, and each op_id is charged once.
function paidRun(id, { expected_cost, op_id }) {
  const credits = priceOf(id);
  if (expected_cost !== Math.round(credits) && expected_cost !== credits) {
    return errorResult('PRICE_CHANGED', `The price is now ${credits} credits.`);
  }
  if (op_id !== undefined && cat.charges.has(op_id)) return text(cat.charges.get(op_id).answer);
  if (balanceCredits() < credits) return errorResult('INSUFFICIENT_CREDITS', 'Not enough credits.');
  const key = op_id ?? randomUUID();
  // The answer names the request it belongs to.
  const answer = { ...runAnswer(id), op_id: key };
  spendCredits(credits);
  cat.charges.set(key, { tool: id, credits, answer });
  return chargedAnswer(answer);
}

export function register(server, { state }) {
  if (!state.catalogueResetHooked) {
    state.catalogueResetHooked = true;
    state.onReset(resetCatalogue);
  }

  server.registerTool(
    'list_tools',
    { description: 'The catalogue of tools with their groups.', inputSchema: { group: z.string().optional(), query: z.string().optional() } },
    async (args) => {
      await record('list_tools', args);
      let tools = TOOLS.map((tool) => (cat.tariffs[tool.id] === undefined ? tool : { ...tool, price: cat.tariffs[tool.id] }));
      if (args.group) tools = tools.filter((tool) => tool.group === args.group);
      if (args.query) tools = tools.filter((tool) => tool.title.toLowerCase().includes(args.query.toLowerCase()));
      return text({ groups: GROUPS, tools });
    },
  );

  server.registerTool(
    'list_effects',
    {
      description: 'The effects feed, a page at a time.',
      inputSchema: { limit: z.number().optional(), offset: z.number().optional(), category: z.string().optional() },
    },
    async (args) => {
      await record('list_effects', args);
      const limit = Math.max(1, Math.min(50, Math.trunc(args.limit ?? 20)));
      const offset = Math.max(0, Math.trunc(args.offset ?? 0));
      const all = args.category ? EFFECTS.filter((effect) => effect.category === args.category) : EFFECTS;
      const page = all.slice(offset, offset + limit).map((effect) => listedEffect(effect, state));
      const categories = [...new Set(EFFECTS.map((effect) => effect.category))];
      const answer = { categories, effects: page, total: all.length };
      if (offset + limit < all.length) answer.next_offset = offset + limit;
      return text(answer);
    },
  );

  const runToolSchema = {
    tool: z.string(),
    params: z.record(z.any()).optional(),
    confirm: z.boolean().optional(),
    expected_cost: z.number().optional(),
  };
  // A tool that takes no op_id cannot be told a repeat from new work.
  const opID = cat.opIDInSchema ? { op_id: z.string().optional() } : {};
  Object.assign(runToolSchema, opID);
  if (cat.rightsInSchema) runToolSchema.rights_confirmed = z.boolean().optional();
  server.registerTool(
    'run_tool',
    { description: 'Prices a catalogue tool, or runs it once confirmed.', inputSchema: runToolSchema },
    async (args) => {
      await record('run_tool', args);
      const tool = TOOLS.find((entry) => entry.id === args.tool);
      if (!tool) return errorResult('UNKNOWN_TOOL', `There is no tool ${args.tool}.`);
      const tariff = cat.tariffs[tool.id] ?? tool.price;
      if (tariff?.kind === 'free') return text(runAnswer(tool.id));
      if (args.confirm !== true) return text(quoteAnswer(tool.id, 'run_tool'));
      return paidRun(tool.id, args);
    },
  );

  server.registerTool(
    'run_effect',
    {
      description: 'Prices an effect, or runs it once confirmed.',
      inputSchema: {
        slug: z.string(), params: z.record(z.any()).optional(), confirm: z.boolean().optional(),
        expected_cost: z.number().optional(), ...opID,
      },
    },
    async (args) => {
      await record('run_effect', args);
      if (!EFFECTS.some((effect) => effect.slug === args.slug)) return errorResult('UNKNOWN_EFFECT', `There is no effect ${args.slug}.`);
      if (args.confirm !== true) return text(quoteAnswer(args.slug, 'run_effect'));
      return paidRun(args.slug, args);
    },
  );

  server.registerTool(
    'tool_result',
    { description: 'How a running tool is doing.', inputSchema: { run_id: z.string(), kind: z.string().optional() } },
    async (args) => {
      await record('tool_result', args);
      if (cat.transientFailureOnce) {
        cat.transientFailureOnce = false;
        return errorResult('BUSY', 'The service is busy, try again.');
      }
      const run = cat.runs.get(args.run_id);
      if (!run) return errorResult('UNKNOWN_RUN', 'There is no such run.');
      run.polls += 1;
      if (run.polls <= cat.runningPolls) return text({ ready: false, progress: run.polls * 30 });
      return text({ ready: true, url: run.url, kind: run.kind });
    },
  );

  server.registerTool(
    'delete_voice',
    { description: 'Deletes a voice of your own.', inputSchema: { voice_id: z.string(), confirm: z.boolean().optional() } },
    async (args) => {
      await record('delete_voice', args);
      if (args.confirm !== true) return errorResult('CONFIRM_REQUIRED', 'Confirm the deletion.');
      if (!args.voice_id.startsWith('v-own')) return errorResult('NOT_YOURS', 'Only your own voices can be deleted.');
      cat.deletedVoices.push(args.voice_id);
      return text({ deleted: true });
    },
  );

  server.registerTool(
    'list_trends',
    { description: 'Video templates for your photos.', inputSchema: { lang: z.string().optional() } },
    async (args) => {
      await record('list_trends', args);
      return text({ trends: TRENDS.map((trend) => listedTrend(trend, state)) });
    },
  );

  server.registerTool(
    'run_trend',
    {
      description: 'Prices a trend for the photos, or starts it once confirmed.',
      inputSchema: {
        slug: z.string(), photo_urls: z.array(z.string()), resolution: z.string().optional(), confirm: z.boolean().optional(),
        expected_cost: z.number().optional(), rights_confirmed: z.boolean().optional(), ...opID,
      },
    },
    async (args) => {
      await record('run_trend', args);
      const trend = TRENDS.find((entry) => entry.slug === args.slug);
      if (!trend) return errorResult('UNKNOWN_TREND', `There is no trend ${args.slug}.`);
      const credits = trend.prices[args.resolution ?? '480p'] ?? 20;
      if (args.confirm !== true) {
        const answer = cat.noPrice ? {} : { cost_credits: credits };
        if (cat.quoteOpID) answer.op_id = randomUUID();
        return text(answer);
      }
      if (args.rights_confirmed !== true) return errorResult('RIGHTS_REQUIRED', 'Confirm the rights to the photos.');
      if (args.op_id !== undefined && cat.charges.has(args.op_id)) return text(cat.charges.get(args.op_id).answer);
      // A start confirmed at another price than this quality's starts nothing.
      if (args.expected_cost !== credits) return errorResult('PRICE_CHANGED', `The price is now ${credits} credits.`);
      const jobID = `job-${cat.jobs.size + 1}`;
      cat.jobs.set(jobID, { slug: trend.slug, polls: 0 });
      const answer = { job_id: jobID };
      spendCredits(credits);
      cat.charges.set(args.op_id ?? randomUUID(), { tool: `trend:${trend.slug}`, credits, answer });
      return chargedAnswer(answer);
    },
  );

  server.registerTool(
    'video_result',
    { description: 'How a trend job is doing.', inputSchema: { job_id: z.string() } },
    async (args) => {
      await record('video_result', args);
      if (cat.transientFailureOnce) {
        cat.transientFailureOnce = false;
        return errorResult('BUSY', 'The service is busy, try again.');
      }
      const job = cat.jobs.get(args.job_id);
      if (!job) return text({ status: 'failed', detail: 'There is no such job.' });
      job.polls += 1;
      if (job.polls <= cat.runningPolls) return text({ status: 'running', progress: job.polls * 40 });
      if (cat.trendFailure !== null) return text({ status: 'failed', detail: cat.trendFailure });
      return text({ ready: true, video_url: madeMediaURL(MEDIA.video), thumbnail_url: madeMediaURL(MEDIA.image), media_id: `media-${args.job_id}` });
    },
  );
}

export function catalogueRoutes() {
  return featureControlRoute('/__catalogue', {
    show: () => ({
      charges: Object.fromEntries([...cat.charges].map(([opID, charge]) => [opID, { tool: charge.tool, credits: charge.credits }])),
      calls: cat.calls,
      deletedVoices: cat.deletedVoices,
      balance: balanceCredits(),
    }),
    apply: (body) => {
      if (body.delayMs !== undefined) {
        if (body.delayMs === null || typeof body.delayMs !== 'object'
          || !Object.values(body.delayMs).every((ms) => Number.isInteger(ms) && ms >= 0)) {
          throw new SteeringRefusal('delayMs must map tools to whole milliseconds');
        }
        Object.assign(cat.delayMs, body.delayMs);
      }
      for (const flag of ['noPrice', 'quoteOpID', 'transientFailureOnce', 'rightsInSchema', 'opIDInSchema']) {
        if (body[flag] !== undefined) {
          if (typeof body[flag] !== 'boolean') throw new SteeringRefusal(`${flag} must be a boolean`);
          cat[flag] = body[flag];
        }
      }
      if (body.trendFailure !== undefined) {
        if (body.trendFailure !== null && typeof body.trendFailure !== 'string') throw new SteeringRefusal('trendFailure must be a text or null');
        cat.trendFailure = body.trendFailure;
      }
      for (const count of ['blankRunAnswers', 'misnameRunAnswers']) {
        if (body[count] === undefined) continue;
        if (!Number.isInteger(body[count]) || body[count] < 0) throw new SteeringRefusal(`${count} must be a whole number`);
        cat[count] = body[count];
      }
      if (body.runningPolls !== undefined) {
        if (!Number.isInteger(body.runningPolls) || body.runningPolls < 0) throw new SteeringRefusal('runningPolls must be a whole number');
        cat.runningPolls = body.runningPolls;
      }
      if (body.tariffs !== undefined) {
        if (body.tariffs === null || typeof body.tariffs !== 'object'
          || !Object.values(body.tariffs).every((tariff) => tariff !== null && typeof tariff === 'object')) {
          throw new SteeringRefusal('tariffs must map tool ids to tariffs');
        }
        Object.assign(cat.tariffs, body.tariffs);
      }
      if (body.prices !== undefined) {
        if (body.prices === null || typeof body.prices !== 'object') throw new SteeringRefusal('prices must be an object');
        Object.assign(cat.prices, body.prices);
      }
    },
  });
}
