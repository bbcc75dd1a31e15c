// The remote configuration document, as the client fetches it at TessaryConfigurationURL. Stateless: the query
// string picks the answer, so tests need no knobs.
//
//   GET /config/tessary-config-v<N>.json   (also /api/tessary/config)
//     (no query)        a valid document of schema N (1 when the path names none), revision "100"
//     ?revision=R       the same document with that revision
//     ?schema=S         the same document claiming schema S
//     ?invalid=1        a document that decodes but fails validation (an http provider endpoint)
//     ?status=C         that HTTP status with a short JSON body
//     ?bytes=N          a valid document padded with blanks to exactly N bytes (N above 2 MiB tests the limit)
//     ?raw=<text>       exactly these bytes (UTF-8), as application/json
//     ?delayMs=N        wait this long before answering
//     ?routing=generation  the routing section fits the stand-in's generation tools (GENERATION_ROUTING)
//     ?workspace=storychat the storyboard workspace with its own story-chat models, a language field and a style
//                          gallery (STORYBOARD_WORKSPACE); ?workspace=plain the same workspace without story-chat
//                          models (the client then offers its bundled ones)
import { setTimeout as sleep } from 'node:timers/promises';

import express from 'express';

export const CONFIG_PROVIDER_ID = '6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9';

// The storyboard workspace of the film settings: its own scenario models, and a creation form whose language field
// and style gallery the settings offer. Style pictures and the preview clip are the seeded media fixtures on the
// content host.
export const STORYBOARD_WORKSPACE = {
  id: 'storyboard',
  kind: 'storyboard',
  title: 'Storyboards',
  providerId: CONFIG_PROVIDER_ID,
  enabled: true,
  requiredTools: ['list_films', 'read_scenes'],
  tools: {},
  stages: [],
  storyChat: {
    version: 1,
    models: [
      { id: 'director-fast', label: 'Director Fast' },
      { id: 'director-deep', label: 'Director Deep' },
    ],
  },
  creation: {
    version: 1,
    title: 'New film',
    subtitle: '',
    submitLabel: 'Create film',
    steps: [
      {
        id: 'idea',
        title: 'Your idea',
        subtitle: '',
        symbol: 'lightbulb',
        fields: [
          { id: 'idea', argument: 'prompt', type: 'longText', label: 'What is the film about?', required: true, defaultValue: null },
          {
            id: 'language', argument: 'language', type: 'choice', label: 'Language', required: false, defaultValue: 'en-US',
            options: [
              { id: 'english', label: 'English', value: 'en-US' },
              { id: 'german', label: 'German', value: 'de' },
              { id: 'russian', label: 'Russian', value: 'ru' },
            ],
          },
        ],
      },
      {
        id: 'look',
        title: 'The look',
        subtitle: '',
        symbol: 'paintpalette',
        fields: [
          {
            id: 'style', argument: 'style', type: 'styleGallery', label: 'Visual style', required: false, defaultValue: null,
            options: [
              { id: 'noir', label: 'Film noir', value: 'noir', orientation: 'portrait', thumbnailURL: 'https://media.vemaris.com/seed/scene-3.png' },
              { id: 'watercolour', label: 'Watercolour', value: 'watercolour', orientation: 'square', thumbnailURL: 'https://media.vemaris.com/seed/scene-2.png' },
              {
                id: 'documentary', label: 'Documentary', value: 'documentary', orientation: 'landscape',
                thumbnailURL: 'https://media.vemaris.com/seed/scene-4.png', videoURL: 'https://media.vemaris.com/seed/scene-4.mp4',
              },
            ],
          },
        ],
      },
    ],
  },
};

export function configurationDocument({ schemaVersion = 1, revision = '100', invalid = false, routing, workspace } = {}) {
  const document = {
    schemaVersion,
    revision,
    refreshIntervalSeconds: 300,
    providers: [
      {
        id: CONFIG_PROVIDER_ID,
        name: 'Vemaris (stand-in)',
        endpoint: invalid ? 'http://vemaris.com/api/mcp' : 'https://vemaris.com/api/mcp',
        authentication: { type: 'bearerToken' },
        enabled: true,
        roles: ['imageGeneration', 'videoGeneration'],
        toolPolicies: [],
      },
    ],
    routing: {
      matchRules: { Image: [{ score: 100, exactNames: ['generate_image'], allTerms: [], anyTerms: [] }] },
      aliases: {
        prompt: ['prompt'], negativePrompt: [], model: ['model'], aspectRatio: ['aspect_ratio'], duration: ['duration'],
        instrumental: [], referenceArrays: [], referenceSingle: [], firstFrame: [], lastFrame: [],
      },
      upload: { toolNames: [], maxBytes: 1048576, base64Fields: [], dataURIFields: [], filenameFields: [], mimeTypeFields: [] },
      confirmation: { signalTerms: [], ignoredRequiredFields: [], confirmField: 'confirm', costField: 'expected_cost', operationIDField: 'op_id' },
      results: {
        mediaURLKeys: ['url'], identifierKeys: [], operationIDKeys: [], jobIDKeys: [], statusKeys: ['status'], costKeys: [],
        statusToolNames: {}, statusIDFields: [], failedStatuses: ['failed'], completedStatuses: ['completed'],
      },
      polling: { maxAttempts: 10, fastAttempts: 2, fastIntervalSeconds: 1, steadyIntervalSeconds: 3, progressAttempts: 10 },
      media: { allowedSchemes: ['https'], imageExtensions: ['png'], videoExtensions: ['mp4'], audioExtensions: ['mp3'] },
    },
    ui: {
      enabledCreationKinds: ['Image', 'Video'],
      aspectRatios: ['16:9'],
      durationRanges: { Video: { minimum: 5, maximum: 10, defaultValue: 5 } },
      defaultPrompts: {},
      headlines: { Image: 'Stand-in pictures' },
      // Showcase examples: an http one the client drops, a clip on the stand-in's video engine, a sound.
      showcase: {
        sections: {
          video: [
            { id: 'plain-http', kind: 'video', prompt: 'Never shown', poster: 'http://vemaris.com/media/showcase/plain.jpg' },
            {
              id: 'ferry', kind: 'video', title: 'Night ferry', prompt: 'A ferry crossing a dark harbour', model: 'kling-2.6',
              aspect: '16:9', poster: 'https://vemaris.com/media/showcase/ferry.jpg', loop: 'https://vemaris.com/media/showcase/ferry.mp4',
            },
          ],
          music: [
            {
              id: 'harbour', kind: 'audio', title: 'Harbour lights', prompt: 'Warm lo-fi piano',
              audio: 'https://vemaris.com/audio/showcase/harbour.mp3', settings: { instrumental: true },
            },
          ],
        },
      },
    },
    features: { customProviders: true, referenceImages: true, videoFirstLastFrames: true, creditConfirmation: true },
    localizations: { de: { Hello: 'Hallo' } },
  };
  if (routing === 'generation') document.routing = GENERATION_ROUTING;
  if (workspace === 'storychat') document.workspaces = [STORYBOARD_WORKSPACE];
  if (workspace === 'plain') {
    const { storyChat, ...plain } = STORYBOARD_WORKSPACE;
    document.workspaces = [plain];
  }
  return document;
}

// A routing section for the generation tools of tools/generation.mjs: the aliases that their schemas use, the
// upload tool's fields and the job and status keys of their answers.
export const GENERATION_ROUTING = {
  matchRules: {
    Image: [{ score: 100, exactNames: ['generate_image'], allTerms: [], anyTerms: [] }],
    Video: [
      { score: 100, exactNames: ['generate_video'], allTerms: [], anyTerms: [] },
      {
        score: 90,
        exactNames: ['video_from_first_frame', 'video_from_pictures', 'video_from_references', 'video_from_text'],
        allTerms: [],
        anyTerms: [],
      },
    ],
    Music: [{ score: 100, exactNames: ['generate_music'], allTerms: [], anyTerms: [] }],
    Speech: [{ score: 100, exactNames: ['generate_speech'], allTerms: [], anyTerms: [] }],
  },
  aliases: {
    prompt: ['prompt', 'text_prompt', 'text'], negativePrompt: ['negative_prompt'], model: ['model'],
    aspectRatio: ['aspect_ratio'], quality: ['quality'], count: ['num_images'], duration: ['duration'],
    instrumental: ['make_instrumental', 'instrumental'], voice: ['voice_id'],
    referenceArrays: ['reference_image_urls'], referenceSingle: ['image_url'],
    firstFrame: ['first_frame_url'], lastFrame: ['last_frame_url'],
  },
  upload: {
    toolNames: ['upload_reference'], maxBytes: 52428800, base64Fields: ['file_base64'], dataURIFields: ['data_uri'],
    filenameFields: ['file_name'], mimeTypeFields: ['mime_type'],
  },
  confirmation: {
    signalTerms: ['confirm'], ignoredRequiredFields: ['confirm'], confirmField: 'confirm', costField: 'expected_cost',
    operationIDField: 'op_id',
  },
  results: {
    mediaURLKeys: ['url'], identifierKeys: ['upload_id'], operationIDKeys: ['op_id'], jobIDKeys: ['job_id'],
    statusKeys: ['status'], costKeys: ['expected_cost'], statusToolNames: { Video: ['get_generation_status'] },
    statusIDFields: ['job_id'], failedStatuses: ['failed'], completedStatuses: ['completed'],
  },
  polling: { maxAttempts: 10, fastAttempts: 2, fastIntervalSeconds: 1, steadyIntervalSeconds: 3, progressAttempts: 10 },
  media: { allowedSchemes: ['https'], imageExtensions: ['png'], videoExtensions: ['mp4'], audioExtensions: ['mp3'] },
};

function integerParameter(value, low, high) {
  if (value === undefined) return undefined;
  const number = Number(value);
  return Number.isInteger(number) && number >= low && number <= high ? number : null;
}

export function configRouter() {
  const router = express.Router();
  const handler = async (req, res) => {
    const delayMs = integerParameter(req.query.delayMs, 0, 600000);
    const status = integerParameter(req.query.status, 100, 599);
    const bytes = integerParameter(req.query.bytes, 0, 64 * 1024 * 1024);
    const schemaParameter = integerParameter(req.query.schema, -1000, 1000);
    if ([delayMs, status, bytes, schemaParameter].includes(null)) {
      res.status(400).json({ error: 'bad_query' });
      return;
    }
    if (delayMs) await sleep(delayMs);
    if (status !== undefined) {
      res.status(status).json({ error: 'scripted', status });
      return;
    }
    if (typeof req.query.raw === 'string') {
      res.status(200).type('application/json').send(Buffer.from(req.query.raw, 'utf8'));
      return;
    }
    const pathSchema = Number(/tessary-config-v(\d+)\.json$/.exec(req.path)?.[1] ?? 1);
    const document = configurationDocument({
      schemaVersion: schemaParameter ?? pathSchema,
      revision: typeof req.query.revision === 'string' ? req.query.revision : '100',
      invalid: req.query.invalid === '1',
      routing: req.query.routing,
      workspace: req.query.workspace,
    });
    let body = Buffer.from(JSON.stringify(document), 'utf8');
    if (bytes !== undefined) {
      if (bytes < body.length) {
        res.status(400).json({ error: 'too_small', minimum: body.length });
        return;
      }
      body = Buffer.concat([body, Buffer.alloc(bytes - body.length, 0x20)]);
    }
    res.status(200).type('application/json').send(body);
  };
  router.get(/^\/config\/tessary-config-v\d+\.json$/, handler);
  router.get('/api/tessary/config', handler);
  return router;
}
