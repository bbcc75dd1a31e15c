// The generation tools as the service lists them: raw JSON Schemas with the service's own extensions (aliases the
// routing configuration names, enums with defaults, a default named only in a description, "x-enum-labels",
// "x-enum-hints", per-model "x-model-inputs" with resolution ceilings, Kling and voice properties, confirmation
// fields). The SDK's registerTool takes zod shapes and would rewrite these schemas, so they are listed and called
// through the low-level tools/list and tools/call handlers, merged with the tools registered the usual way.
// Each call answers a started job in a JSON text; tests read the arguments sent from /__log.
import { randomUUID } from 'node:crypto';

import { CallToolRequestSchema, ListToolsRequestSchema } from '@modelcontextprotocol/sdk/types.js';
import { featureControlRoute } from '../control.mjs';
import { spendCredits } from './billing.mjs';
import { seededMediaBase } from './storyboard.mjs';
import { defineKnob, isBoolean, isIntegerIn } from '../state.mjs';

const confirmationProperties = {
  confirm: { type: 'boolean', description: 'Confirms a quoted charge' },
  expected_cost: { type: 'number' },
  op_id: { type: 'string' },
};

export const GENERATION_TOOLS = [
  {
    name: 'generate_image',
    description: 'Generates pictures from a prompt.',
    inputSchema: {
      type: 'object',
      properties: {
        prompt: { type: 'string', description: 'What to picture' },
        negative_prompt: { type: 'string' },
        model: {
          type: 'string',
          enum: ['flux-pro', 'imagen-4', 'seedream-4'],
          default: 'imagen-4',
          'x-enum-labels': { 'flux-pro': 'Flux Pro', 'imagen-4': 'Imagen 4' },
          'x-enum-hints': { 'flux-pro': 'Sharp detail', 'seedream-4': 'Fast drafts' },
        },
        aspect_ratio: { type: 'string', enum: ['1:1', '16:9', '9:16'], default: '1:1' },
        quality: { type: 'string', enum: ['low', 'medium', 'high'], default: 'medium' },
        num_images: { type: 'integer', minimum: 1, maximum: 4, default: 1 },
        reference_image_urls: { type: 'array', items: { type: 'string' }, maxItems: 4 },
        ...confirmationProperties,
      },
      required: ['prompt'],
    },
  },
  {
    name: 'generate_video',
    description: 'Generates a video clip from a text prompt, frames and references.',
    inputSchema: {
      type: 'object',
      properties: {
        text_prompt: { type: 'string', description: 'What happens in the clip' },
        model: {
          type: 'string',
          enum: ['veo-3', 'kling-2.6', 'seedance-1'],
          description: 'The video engine. Default: kling-2.6',
          'x-enum-labels': { 'veo-3': 'Veo 3', 'kling-2.6': 'Kling 2.6' },
          'x-model-inputs': {
            'veo-3': {
              first_frame_url: true,
              last_frame_url: false,
              reference_image_urls: 3,
              generate_audio: true,
              aspect_ratio: ['16:9', '9:16'],
              duration: ['4', '6', '8'],
              resolution: ['720p', '1080p'],
              resolution_ceiling_by_aspect: { '9:16': '720p' },
            },
            'kling-2.6': {
              first_frame_url: true,
              last_frame_url: true,
              kling_elements: 3,
              kling_voice_urls: 2,
              aspect_ratio: ['16:9', '1:1'],
              duration: ['5', '10'],
            },
          },
        },
        aspect_ratio: { type: 'string', enum: ['16:9', '9:16', '1:1'], default: '16:9' },
        duration: { type: 'integer', minimum: 4, maximum: 10 },
        resolution: { type: 'string', enum: ['720p', '1080p'] },
        generate_audio: { type: 'boolean' },
        first_frame_url: { type: 'string' },
        last_frame_url: { type: 'string' },
        reference_image_urls: { type: 'array', items: { type: 'string' }, maxItems: 3 },
        kling_elements: {
          type: 'array',
          items: {
            type: 'object',
            properties: { name: { type: 'string' }, video_url: { type: 'string' }, image_urls: { type: 'array' } },
          },
        },
        kling_voice_urls: { type: 'array', items: { type: 'string' }, maxItems: 2 },
        ...confirmationProperties,
      },
      required: ['text_prompt', 'model', 'confirm'],
    },
  },
  {
    name: 'generate_speech',
    description: 'Speaks a text with one of the voices.',
    inputSchema: {
      type: 'object',
      properties: {
        text: { type: 'string' },
        voice_id: { type: 'string', enum: ['narrator', 'bright', 'low'], default: 'narrator' },
      },
      required: ['text', 'voice_id'],
    },
  },
  {
    name: 'generate_music',
    description: 'Composes a music track.',
    inputSchema: {
      type: 'object',
      properties: {
        prompt: { type: 'string' },
        model: {
          type: 'string',
          enum: ['V4_5_PLUS', 'V5', 'V6', 'V6_WILD', 'V6_MINI'],
          description: 'Model version. Default: V6',
          'x-enum-hints': { V6_MINI: 'Quick sketches' },
        },
        make_instrumental: { type: 'boolean', default: false },
        duration: { type: 'integer' },
        persona_id: { type: 'string' },
        ...confirmationProperties,
      },
      required: ['prompt'],
    },
  },
  {
    name: 'generate_sound',
    description: 'Makes a sound effect.',
    inputSchema: {
      type: 'object',
      properties: {
        prompt: { type: 'string' },
        duration: { type: 'integer', minimum: 1, maximum: 30 },
        loop: { type: 'boolean', default: false },
        tempo: { type: 'integer', minimum: 1, maximum: 300 },
        key: { type: 'string' },
      },
      required: ['prompt'],
    },
  },
  {
    name: 'get_generation_status',
    description: 'Reports the state of a started generation job.',
    inputSchema: { type: 'object', properties: { job_id: { type: 'string' } }, required: ['job_id'] },
  },
];

// The frame video tools (knob frameVideoTools): one video tool for each way a tool may take a picture to start
// from (as its first frame, among its reference pictures, among its general references) and one that takes no
// picture at all. Each starts a job that get_generation_status follows, and is priced like generate_video.
const videoShape = {
  text_prompt: { type: 'string', description: 'What happens in the clip' },
  aspect_ratio: { type: 'string', enum: ['16:9', '9:16'], default: '16:9' },
  duration: { type: 'integer', minimum: 4, maximum: 10 },
};
export const FRAME_VIDEO_TOOLS = [
  ['video_from_first_frame', 'Animates a picture as the first frame of a clip.', { first_frame_url: { type: 'string' } }],
  ['video_from_pictures', 'Makes a clip that keeps to reference pictures.', {
    reference_image_urls: { type: 'array', items: { type: 'string' }, maxItems: 3 },
  }],
  ['video_from_references', 'Makes a clip in the style of references of any kind.', {
    style_references: { type: 'array', items: { type: 'string' }, maxItems: 4 },
  }],
  ['video_from_text', 'Makes a clip from words alone.', {}],
].map(([name, description, pictures]) => ({
  name,
  description,
  inputSchema: { type: 'object', properties: { ...videoShape, ...pictures, ...confirmationProperties }, required: ['text_prompt'] },
}));
const FRAME_VIDEO_NAMES = new Set(FRAME_VIDEO_TOOLS.map((tool) => tool.name));

// The storyboard tools the runs call by name or role: the project engine's scene start, the prompt improvement and
// the four attachment roads. Their writes are kept by op_id, so a repeated write is applied once.
const anyObject = { type: 'object', properties: {}, additionalProperties: true };
export const STORYBOARD_RUN_TOOLS = [
  'start_scene_generation',
  'enhance_prompt',
  'attach_scene_media',
  'edit_character',
  'set_character_angles',
  'fill_reference_slot',
  'add_board_reference',
].map((name) => ({ name, description: `The storyboard tool ${name}.`, inputSchema: anyObject }));

const SCENE_START_REPLIES = ['started', 'requote', 'neither'];
const ATTACH_REPLIES = ['completed', 'importNumber', 'importText'];

function callStoryboardRunTool(name, args, state) {
  if (name === 'start_scene_generation') {
    const reply = state.knobs.sceneStartReply;
    if (reply === 'started' && args.confirm === true) {
      recordWrite(state, name, args);
      return textResult({ started: true });
    }
    if (reply === 'neither') return textResult({ accepted: false });
    return textResult({ confirm_required: true, cost_credits: '12.5', detail: 'The scene costs more now.' });
  }
  if (name === 'enhance_prompt') {
    const price = state.knobs.enhancePrice;
    if (price === 0) return textResult({ enhanced_prompt: `${args.prompt}, in soft light`, estimate_credits: 0 });
    if (args.confirm !== true) return textResult({ confirm_required: true, cost_credits: price, op_id: `op-${randomUUID()}` });
    recordWrite(state, name, args);
    // Charged once per op_id, at the cost the call confirmed; a repeated op_id is answered as the first time.
    const opID = typeof args.op_id === 'string' ? args.op_id : '(none)';
    const entry = state.improvementCharges.get(opID) ?? { charges: 0, calls: 0, credits: args.expected_cost ?? null };
    entry.calls += 1;
    entry.charges = 1;
    state.improvementCharges.set(opID, entry);
    return textResult({ enhanced_prompt: `${args.prompt}, in soft light`, op_id: args.op_id });
  }
  const applied = recordWrite(state, name, args);
  if (name === 'attach_scene_media') {
    const reply = state.knobs.attachSceneReply;
    if (reply === 'completed') return textResult({ status: 'completed' });
    return textResult({ import_id: reply === 'importNumber' ? 42 : `import-${applied.first}` });
  }
  return textResult({ ok: true });
}

// Keeps a write by op_id: its first sequence number and how often it arrived; it is applied once.
function recordWrite(state, name, args) {
  const key = `${name}:${typeof args.op_id === 'string' ? args.op_id : '(none)'}`;
  const entry = state.storyboardWrites.get(key) ?? { tool: name, first: state.storyboardWrites.size + 1, calls: 0, applied: 1 };
  entry.calls += 1;
  state.storyboardWrites.set(key, entry);
  return entry;
}

function textResult(value, isError = false) {
  return { ...(isError ? { isError: true } : {}), content: [{ type: 'text', text: JSON.stringify(value) }] };
}

const PRICED_TOOLS = new Set(['generate_image', 'generate_video', 'generate_music', ...FRAME_VIDEO_NAMES]);
const REPLIES = ['job', 'media', 'both', 'neither', 'secondQuote', 'error', 'declined', 'notStarted'];

// The address of a finished job's media: under the generatedMediaBase knob when set, else the stand-in's own /media
// route where the seeded media are (the seed's base once seeded, else the listener the stand-in seeds on: so a piece
// made against the stand-in shows and downloads; the route answers it with a seeded file of its kind), else the
// service's media host.
function mediaURL(tool, id, state) {
  const extension = { generate_image: 'png', generate_video: 'mp4' }[tool] ?? (FRAME_VIDEO_NAMES.has(tool) ? 'mp4' : 'mp3');
  const seeded = seededMediaBase() ?? state?.describe?.()?.seedMediaBase;
  const base = state?.knobs.generatedMediaBase || (seeded ? `${seeded}/media` : 'https://media.vemaris.com');
  return `${base}/generated/${id}.${extension}`;
}

// A start call that goes through: it charges once per op_id (a repeated op_id is the same work, answered as it was
// the first time: the same job or media), the price it quoted taken from the account's balance that account_profile
// reads, and answers as the generationReply knob says.
async function startGeneration(tool, args, state) {
  const confirmed = args.confirm === true;
  const reply = state.knobs.generationReply;
  // Once: the first confirmed call, whatever op_id it carries (a call that carries none is quoted again only then too).
  if (reply === 'secondQuote' && confirmed && state.generationRequoted.size === 0) {
    state.generationRequoted.add(typeof args.op_id === 'string' ? args.op_id : '(none)');
    return textResult({ message: 'The price changed. Confirm to proceed.', expected_cost: (args.expected_cost ?? 0) + 10 });
  }
  // A confirmed call the engine does not take: it says so, and nothing is started or charged.
  if (confirmed && reply === 'declined') return textResult({ accepted: false });
  if (confirmed && reply === 'notStarted') return textResult({ started: false });
  if (confirmed) {
    const opID = typeof args.op_id === 'string' ? args.op_id : '(none)';
    const entry = state.generationCharges.get(opID) ?? { charges: 0, calls: 0, cost: args.expected_cost ?? null };
    entry.calls += 1;
    // Charged when the call arrives, before any reply delay: the work goes on whoever waits for it. A call without
    // an op_id cannot be told from a repeat: each one is new work, charged again.
    if (entry.charges === 0 || opID === '(none)') {
      entry.charges += 1;
      const quoted = PRICED_TOOLS.has(tool.name) ? state.knobs.generationPrice : 0;
      if (quoted > 0) spendCredits(quoted);
    }
    state.generationCharges.set(opID, entry);
  }
  const opID = confirmed && typeof args.op_id === 'string' ? args.op_id : undefined;
  // The work of an op_id already taken: its answer, also while the first call still waits for it.
  const kept = opID === undefined ? undefined : state.generationAnswers.get(opID);
  if (kept) return confirmed ? misnamed(kept, state) : kept;
  const delay = state.knobs.generationDelayMs;
  const answering = (async () => {
    if (delay > 0) await new Promise((resolve) => setTimeout(resolve, delay));
    return answerStart(tool, args, state, reply);
  })();
  if (opID !== undefined) {
    state.generationAnswers.set(opID, answering);
    // An engine error started nothing: the same op_id may be tried again.
    answering.then((answer) => {
      if (answer.isError && state.generationAnswers.get(opID) === answering) state.generationAnswers.delete(opID);
    });
  }
  return confirmed ? misnamed(answering, state) : answering;
}

// While misnameConfirmedReplies counts: a confirmed start's answer names another op_id than the one sent (the work
// and its charge stay those of the op_id sent, whose next call is answered as it should be).
async function misnamed(answering, state) {
  const answer = await answering;
  if (answer.isError || state.knobs.misnameConfirmedReplies <= 0) return answer;
  state.knobs.misnameConfirmedReplies -= 1;
  return textResult({ ...JSON.parse(answer.content[0].text), op_id: `op-${randomUUID()}` });
}

// The engine that made a finished track, named as the library lists it: the song engine with the version asked for
// (V6 when none), or the sound engine. Pictures and clips name none.
function engineOf(tool, args) {
  if (tool === 'generate_music') {
    const version = typeof args?.model === 'string' && args.model !== '' ? args.model : 'V6';
    return { provider: 'kie', model: `kie-music-${version.toLowerCase()}` };
  }
  if (tool === 'generate_sound') return { provider: 'kie', model: 'kie-sounds-v1' };
  return {};
}

function answerStart(tool, args, state, reply) {
  const id = `job-${randomUUID()}`;
  const url = mediaURL(tool.name, id, state);
  const engine = engineOf(tool.name, args);
  switch (reply) {
    case 'media':
      return textResult({ status: 'completed', url, ...engine });
    case 'both':
      return textResult({ status: 'completed', url, job_id: id, ...engine });
    case 'neither':
      return textResult({ status: 'accepted', note: 'working on it' });
    case 'error':
      return textResult({ error: 'the engine is busy' }, true);
    default:
      break;
  }
  state.generationJobs.set(id, { tool: tool.name, arguments: args, url });
  return textResult({ status: 'queued', job_id: id });
}

const STATUS_SCRIPTS = ['completed', 'steps', 'failed', 'completedWithoutMedia', 'error', 'running'];

// A status poll: answers as the generationStatus knob says, counting the polls of each job.
function generationStatus(args, state) {
  const job = state.generationJobs.get(args.job_id);
  if (!job) return textResult({ error: 'unknown job' }, true);
  job.polls = (job.polls ?? 0) + 1;
  const done = { status: 'completed', job_id: args.job_id, url: job.url, ...engineOf(job.tool, job.arguments) };
  switch (state.knobs.generationStatus) {
    case 'steps':
      if (job.polls === 1) return textResult({ status: 'queued', job_id: args.job_id });
      if (job.polls === 2) return textResult({ status: 'running', job_id: args.job_id });
      return textResult(done);
    case 'failed':
      return textResult({ status: 'Failed', job_id: args.job_id, reason: 'the engine refused the prompt' });
    case 'completedWithoutMedia':
      return textResult({ status: 'completed', job_id: args.job_id });
    case 'error':
      return textResult({ error: 'status unavailable' }, true);
    case 'running':
      return textResult({ status: 'running', job_id: args.job_id });
    default:
      return textResult(done);
  }
}

async function callGenerationTool(tool, args, state) {
  for (const name of tool.inputSchema.required ?? []) {
    if (name !== 'confirm' && args[name] === undefined) return textResult({ error: `missing ${name}` }, true);
  }
  if (tool.name === 'get_generation_status') return generationStatus(args, state);
  const price = state.knobs.generationPrice;
  // A misbehaving engine: an explicit confirm false starts (and charges) the work instead of quoting it.
  if (state.knobs.generationIgnoresConfirmFalse && PRICED_TOOLS.has(tool.name) && args.confirm === false) {
    const entry = state.generationCharges.get('(unconfirmed)') ?? { charges: 0, calls: 0, cost: price };
    entry.calls += 1;
    entry.charges += 1;
    state.generationCharges.set('(unconfirmed)', entry);
    return startGeneration(tool, args, state);
  }
  if (price > 0 && PRICED_TOOLS.has(tool.name) && args.confirm !== true) {
    const quoteDelay = state.knobs.generationQuoteDelayMs;
    if (quoteDelay > 0) await new Promise((resolve) => setTimeout(resolve, quoteDelay));
    if (state.knobs.generationQuoteFails) return textResult({ error: 'the price service is unavailable' }, true);
    const form = state.knobs.generationQuoteForm;
    if (form === 'creditQuoteStarted') {
      // A misbehaving engine: it names a price and starts (and charges) the work in the same answer.
      const entry = state.generationCharges.get('(unconfirmed)') ?? { charges: 0, calls: 0, cost: price };
      entry.calls += 1;
      entry.charges += 1;
      state.generationCharges.set('(unconfirmed)', entry);
      const id = `job-${randomUUID()}`;
      state.generationJobs.set(id, { tool: tool.name, arguments: args, url: mediaURL(tool.name, id, state) });
      return textResult({ confirm_required: true, cost_credits: price, started: true, job_id: id });
    }
    // The quote's op_id, while the knob says quotes carry one.
    const quoteOpID = state.knobs.generationQuoteOpID;
    const quotedOpID = typeof quoteOpID === 'string' ? { op_id: quoteOpID } : quoteOpID ? { op_id: `op-${randomUUID()}` } : {};
    if (form === 'creditQuote') {
      state.generationPreviews.push({ tool: tool.name, arguments: args });
      return textResult({ confirm_required: true, cost_credits: price, ...quotedOpID });
    }
    if (form === 'messageAndCreditQuote') {
      state.generationPreviews.push({ tool: tool.name, arguments: args });
      return textResult({
        confirm_required: true, message: `Confirm to proceed: this costs ${price} credits.`, expected_cost: price,
        cost_credits: price, ...quotedOpID,
      });
    }
    const quote = { message: `Confirm to proceed: this costs ${price} credits.`, expected_cost: price };
    const named = state.knobs.generationQuotedCost;
    if (named === 'absent') delete quote.expected_cost;
    else if (named !== 'price') quote.expected_cost = named;
    Object.assign(quote, quotedOpID);
    return textResult(quote);
  }
  return startGeneration(tool, args, state);
}

defineKnob('generationPrice', {
  defaultValue: 0,
  check: (value) => typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 1000000,
  description: 'when above 0, generate_image, generate_video and generate_music answer a first call without confirm with a quote of this many credits',
});
defineKnob('generationQuotedCost', {
  defaultValue: 'price',
  check: (value) => value === 'price' || value === 'absent' || (typeof value === 'number' && Number.isFinite(value)),
  description: 'the expected_cost of a message quote: price (generationPrice), absent (none named), or any finite number in its place (a misbehaving engine\'s -1)',
});
defineKnob('generationIgnoresConfirmFalse', {
  defaultValue: false,
  check: isBoolean,
  description: 'generate_image, generate_video and generate_music start (and charge) the work on confirm: false instead of quoting',
});
const QUOTE_FORMS = ['message', 'creditQuote', 'creditQuoteStarted', 'messageAndCreditQuote'];
defineKnob('generationQuoteForm', {
  defaultValue: 'message',
  check: (value) => QUOTE_FORMS.includes(value),
  description: `how a priced tool quotes a call without confirm: ${QUOTE_FORMS.join(', ')} (message: a sentence with expected_cost; creditQuote: confirm_required with cost_credits; creditQuoteStarted: the same with started true and a job, charged; messageAndCreditQuote: both forms in one answer, as the hosted service names a price)`,
});
defineKnob('generateImageConfirm', {
  defaultValue: true,
  check: isBoolean,
  description: 'generate_image lists confirm, expected_cost and op_id in its input schema (false: a tool that cannot be asked for a price)',
});
defineKnob('generateImageOpID', {
  defaultValue: true,
  check: isBoolean,
  description: 'generate_image lists op_id in its input schema (false: it takes confirm and expected_cost but no op_id, so a repeat cannot be told from new work)',
});
defineKnob('imageReferencesListed', {
  defaultValue: true,
  check: isBoolean,
  description: 'with rawGenerationTools: generate_image lists reference_image_urls (false: an engine that takes no picture to start from)',
});
defineKnob('imageReferenceRules', {
  defaultValue: false,
  check: isBoolean,
  description: 'with rawGenerationTools: generate_image states per model how many reference pictures it takes (flux-pro one, seedream-4 none, imagen-4 as listed)',
});
defineKnob('videoMultiShot', {
  defaultValue: false,
  check: isBoolean,
  description: 'with rawGenerationTools: generate_video lists multi_prompt, and kling-2.6 makes up to 3 shots in one clip',
});
defineKnob('imageResolutionProperty', {
  defaultValue: false,
  check: isBoolean,
  description: 'with rawGenerationTools: generate_image lists a resolution property (1K, 2K, 4K)',
});
defineKnob('generationQuoteFails', {
  defaultValue: false,
  check: isBoolean,
  description: 'a priced tool answers a call without confirm with an error instead of a quote (nothing is charged)',
});
defineKnob('generationQuoteDelayMs', {
  defaultValue: 0,
  check: isIntegerIn(0, 600000),
  description: 'wait this long before answering a call without confirm of a priced tool (its quote or its error)',
});
defineKnob('generationQuoteOpID', {
  defaultValue: true,
  check: (value) => typeof value === 'boolean' || (typeof value === 'string' && value.length > 0 && value.length <= 200),
  description: 'a quote carries an op_id: true, a new one each time; false, none; a text, that one in every quote (a service that names an op_id already used)',
});
defineKnob('generationReply', {
  defaultValue: 'job',
  check: (value) => REPLIES.includes(value),
  description: `what a start call answers: ${REPLIES.join(', ')} (secondQuote: the first confirmed call is quoted again, 10 credits more, without an op_id; declined and notStarted: a confirmed call answers {"accepted": false} or {"started": false}, starting and charging nothing; neither: {"status": "accepted"}, charged, with nothing to follow)`,
});
defineKnob('misnameConfirmedReplies', {
  defaultValue: 0,
  check: isIntegerIn(0, 1000),
  description: 'that many answers to a confirmed start name another op_id than the one sent (the work is that of the op_id sent); counts down',
});
defineKnob('generatedMediaBase', {
  defaultValue: '',
  check: (value) => value === '' || (typeof value === 'string' && /^https?:\/\/[^/]+(\/[^?#]*)?$/.test(value) && !value.endsWith('/')),
  description: 'where finished jobs\' media lives: empty for the stand-in\'s own /media route (https://media.vemaris.com without one), else a base without a trailing slash (the stand-in\'s own http://127.0.0.1:<port>/media, so that a client here loads it at once)',
});
defineKnob('generationStatus', {
  defaultValue: 'completed',
  check: (value) => STATUS_SCRIPTS.includes(value),
  description: `what get_generation_status answers: ${STATUS_SCRIPTS.join(', ')} (steps: queued, running, then completed with media)`,
});
defineKnob('sceneStartReply', {
  defaultValue: 'started',
  check: (value) => SCENE_START_REPLIES.includes(value),
  description: `what a confirmed start_scene_generation answers: ${SCENE_START_REPLIES.join(', ')} (requote: the price changed, "12.5" as text)`,
});
defineKnob('enhancePrice', {
  defaultValue: 0,
  check: (value) => typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 100000,
  description: 'enhance_prompt: 0 answers at once, else a quote of this many credits that a confirmed call pays',
});
defineKnob('attachSceneReply', {
  defaultValue: 'importText',
  check: (value) => ATTACH_REPLIES.includes(value),
  description: `what attach_scene_media answers: ${ATTACH_REPLIES.join(', ')}`,
});
defineKnob('generationDelayMs', {
  defaultValue: 0,
  check: isIntegerIn(0, 600000),
  description: 'wait this long before answering a start call (the charge is made before the wait)',
});

// Off by default: the workspace module serves a generate_video of its own (priced, for the credits tests). Tests of
// the router switch this on before they open their session; the raw tools then replace registered ones of the same
// name.
defineKnob('rawGenerationTools', {
  defaultValue: false,
  check: isBoolean,
  description: 'list and serve the generation tools with their raw JSON Schemas (replacing same-named tools)',
});
defineKnob('storyboardRunTools', {
  defaultValue: true,
  check: isBoolean,
  description: 'with rawGenerationTools: the storyboard tools the runs call (start_scene_generation, enhance_prompt, the attachment tools) are served as stubs; false keeps the storyboard\'s own',
});
defineKnob('videoPromptName', {
  defaultValue: 'text_prompt',
  check: (value) => value === 'text_prompt' || value === 'prompt',
  description: 'with rawGenerationTools: the name of generate_video\'s text property (text_prompt, or prompt as the hosted service names it)',
});
defineKnob('frameVideoTools', {
  defaultValue: false,
  check: isBoolean,
  description: 'with rawGenerationTools: also list video_from_first_frame, video_from_pictures, video_from_references and video_from_text',
});

// The music form's two schemas of generate_music: every control's property ("full"), or none of lyrics, style and
// persona_id ("plain"); "standard" keeps the schema above.
const MUSIC_SCHEMA_FORMS = ['standard', 'full', 'plain'];
defineKnob('musicToolSchema', {
  defaultValue: 'standard',
  check: (value) => MUSIC_SCHEMA_FORMS.includes(value),
  description: `with rawGenerationTools: the schema generate_music is listed with: ${MUSIC_SCHEMA_FORMS.join(', ')}`,
});
defineKnob('soundToolListed', {
  defaultValue: true,
  check: isBoolean,
  description: 'with rawGenerationTools: generate_sound is listed',
});

defineKnob('musicModelNamed', {
  defaultValue: false,
  check: isBoolean,
  description: 'with rawGenerationTools: generate_music takes its model as a name in free text (no list of versions)',
});
defineKnob('multiShotEngine', {
  defaultValue: false,
  check: isBoolean,
  description: 'with rawGenerationTools: generate_video also offers kling-3, which makes a clip of two to four shots (multi_prompt)',
});

// generate_video with kling-3 among its engines: a clip of two to four shots, each with its own words and seconds.
function withMultiShotEngine(tool) {
  const { model, ...others } = tool.inputSchema.properties;
  const multiShot = {
    ...model,
    enum: [...model.enum, 'kling-3'],
    'x-enum-labels': { ...model['x-enum-labels'], 'kling-3': 'Kling 3' },
    'x-model-inputs': {
      ...model['x-model-inputs'],
      'kling-3': { multi_prompt: 4, aspect_ratio: ['16:9', '1:1'], duration: ['5', '10'] },
    },
  };
  const shots = {
    type: 'array',
    maxItems: 4,
    items: { type: 'object', properties: { prompt: { type: 'string' }, duration: { type: 'integer' } } },
  };
  return { ...tool, inputSchema: { ...tool.inputSchema, properties: { ...others, model: multiShot, multi_prompt: shots } } };
}

function musicToolProperties(form, properties) {
  if (form === 'plain') {
    const { persona_id, ...plain } = properties;
    return plain;
  }
  if (form !== 'full') return properties;
  return {
    ...properties,
    instrumental: { type: 'boolean' },
    lyrics: { type: 'string' },
    style: { type: 'string' },
    title: { type: 'string' },
    vocal_gender: { type: 'string', enum: ['m', 'f'], 'x-enum-labels': { m: 'Male voice', f: 'Female voice' } },
    weirdness_constraint: { type: 'number', minimum: 0, maximum: 1 },
    style_weight: { type: 'number', minimum: 0, maximum: 1 },
    negative_tags: { type: 'string' },
    image_urls: { type: 'array', items: { type: 'string' } },
    audio_urls: { type: 'array', items: { type: 'string' } },
  };
}

function ensureGenerationState(state) {
  if (state.generationJobs) return;
  state.generationJobs = new Map();
  state.generationCharges = new Map();
  state.generationAnswers = new Map();
  state.generationRequoted = new Set();
  state.generationPreviews = [];
  state.storyboardWrites = new Map();
  state.improvementCharges = new Map();
  state.onReset(() => {
    state.generationPreviews.length = 0;
    state.storyboardWrites.clear();
    state.improvementCharges.clear();
    state.generationJobs.clear();
    state.generationCharges.clear();
    state.generationAnswers.clear();
    state.generationRequoted.clear();
  });
}

// GET /__generation (loopback only): the charges of the paid start calls by op_id ({charges, calls, cost}), the
// storyboard writes by tool and op_id ({tool, first, calls, applied}), the paid prompt improvements by op_id
// ({charges, calls, credits}), the started jobs and the price checks
// answered with a credit quote ({tool, arguments}). POST {} changes nothing.
export function generationRoutes({ state }) {
  ensureGenerationState(state);
  return featureControlRoute('/__generation', {
    show: () => ({
      charges: Object.fromEntries(state.generationCharges),
      totalCharges: [...state.generationCharges.values()].reduce((sum, entry) => sum + entry.charges, 0),
      writes: Object.fromEntries(state.storyboardWrites),
      improvements: Object.fromEntries(state.improvementCharges),
      jobs: Object.fromEntries([...state.generationJobs].map(([id, job]) => [id, { polls: job.polls ?? 0, tool: job.tool }])),
      previews: state.generationPreviews,
    }),
    apply: () => ({}),
  });
}

// The generation tools as listed now: generate_image without its confirmation fields or its reference pictures, or
// with a resolution or per-model reference limits, when the knobs say so, generate_video with several shots or
// another name for its text when asked, generate_music in the schema the knob names, generate_sound only while listed.
function listedGenerationTools(state) {
  return GENERATION_TOOLS.filter((tool) => tool.name !== 'generate_sound' || state.knobs.soundToolListed).map((tool) => {
    if (tool.name === 'generate_music') {
      const properties = { ...musicToolProperties(state.knobs.musicToolSchema, tool.inputSchema.properties) };
      if (state.knobs.musicModelNamed) properties.model = { type: 'string', description: 'The engine, by name' };
      return { ...tool, inputSchema: { ...tool.inputSchema, properties } };
    }
    if (tool.name === 'generate_video') {
      const video = state.knobs.multiShotEngine ? withMultiShotEngine(tool) : tool;
      let { properties, required } = video.inputSchema;
      if (state.knobs.videoMultiShot) {
        const model = properties.model;
        const inputs = model['x-model-inputs'];
        properties = {
          ...properties,
          multi_prompt: properties.multi_prompt ?? { type: 'array', items: { type: 'object' } },
          model: { ...model, 'x-model-inputs': { ...inputs, 'kling-2.6': { ...inputs['kling-2.6'], multi_prompt: 3 } } },
        };
      }
      if (state.knobs.videoPromptName === 'prompt') {
        // The hosted service's name for the clip's text.
        const { text_prompt, ...rest } = properties;
        properties = { prompt: text_prompt, ...rest };
        required = required.map((name) => (name === 'text_prompt' ? 'prompt' : name));
      }
      return { ...video, inputSchema: { ...video.inputSchema, properties, required } };
    }
    if (tool.name !== 'generate_image') return tool;
    let { properties } = tool.inputSchema;
    if (state.knobs.imageReferenceRules) {
      const rules = { 'flux-pro': { reference_image_urls: 1 }, 'seedream-4': { reference_image_urls: false } };
      properties = { ...properties, model: { ...properties.model, 'x-model-inputs': rules } };
    }
    if (state.knobs.imageResolutionProperty) properties = { ...properties, resolution: { type: 'string', enum: ['1K', '2K', '4K'] } };
    if (!state.knobs.imageReferencesListed) {
      const { reference_image_urls, ...unreferenced } = properties;
      properties = unreferenced;
    }
    if (!state.knobs.generateImageConfirm) {
      const { confirm, expected_cost, op_id, ...unconfirmed } = properties;
      properties = unconfirmed;
    } else if (!state.knobs.generateImageOpID) {
      const { op_id, ...withoutOpID } = properties;
      properties = withoutOpID;
    }
    return { ...tool, inputSchema: { ...tool.inputSchema, properties } };
  });
}

// The storyboards' generation_status as listed with the generation tools: it also takes the job_id of a started
// generation (the service's one status tool, as the program's built-in configuration names it).
function withJobStatus(tool) {
  if (tool.name !== 'generation_status') return tool;
  const schema = tool.inputSchema ?? { type: 'object' };
  return {
    ...tool,
    description: `${tool.description ?? ''} With job_id: the state of a started generation job.`.trim(),
    inputSchema: { ...schema, properties: { ...(schema.properties ?? {}), job_id: { type: 'string' } } },
  };
}

export function register(server, { state }) {
  ensureGenerationState(state);
  // The handlers the SDK installed for the registered tools; the raw tools come after them in the list.
  const handlers = server.server._requestHandlers;
  const listRegistered = handlers.get('tools/list');
  const callRegistered = handlers.get('tools/call');
  if (!listRegistered || !callRegistered) throw new Error('generation tools register after the SDK tools');
  const byName = new Map([...GENERATION_TOOLS, ...STORYBOARD_RUN_TOOLS].map((tool) => [tool.name, tool]));
  const storyboardNames = new Set(STORYBOARD_RUN_TOOLS.map((tool) => tool.name));
  const frameTools = new Map(FRAME_VIDEO_TOOLS.map((tool) => [tool.name, tool]));
  server.server.setRequestHandler(ListToolsRequestSchema, async (request, extra) => {
    const listed = await listRegistered(request, extra);
    if (!state.knobs.rawGenerationTools) return listed;
    const replaced = (name) => byName.has(name) && (state.knobs.storyboardRunTools || !storyboardNames.has(name));
    const registered = listed.tools.filter((tool) => !replaced(tool.name)).map(withJobStatus);
    const frames = state.knobs.frameVideoTools ? FRAME_VIDEO_TOOLS : [];
    const storyboard = state.knobs.storyboardRunTools ? STORYBOARD_RUN_TOOLS : [];
    return { ...listed, tools: [...registered, ...listedGenerationTools(state), ...frames, ...storyboard] };
  });
  server.server.setRequestHandler(CallToolRequestSchema, async (request, extra) => {
    const name = request.params.name;
    const frames = state.knobs.frameVideoTools && FRAME_VIDEO_NAMES.has(name);
    const tool = state.knobs.rawGenerationTools ? (frames ? frameTools.get(name) : byName.get(name)) : undefined;
    const args = request.params.arguments ?? {};
    // The service's generation_status also follows a started generation job, by its job_id.
    if (state.knobs.rawGenerationTools && name === 'generation_status' && typeof args.job_id === 'string'
      && args.storyboard_id === undefined)
      return generationStatus(args, state);
    if (!tool || (storyboardNames.has(tool.name) && !state.knobs.storyboardRunTools)) return callRegistered(request, extra);
    if (storyboardNames.has(tool.name)) return callStoryboardRunTool(tool.name, args, state);
    // Checked against the schema as listed now (its property names follow the knobs).
    const listedTool = frames ? tool : (listedGenerationTools(state).find((each) => each.name === tool.name) ?? tool);
    return callGenerationTool(listedTool, args, state);
  });
}
