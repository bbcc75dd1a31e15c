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
//                          models (the client then offers its bundled ones); ?workspace=creation the same workspace
//                          with the whole new-storyboard form (CREATION_SECTION)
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

// The whole new-storyboard form: the idea with its long-prompts switch, the directives, the style strip, the video to
// clone, length and shape, scenes and language, the script model and the output mode with its switches and the
// seconds of a picture scene (shown only for the slideshow mode).
export const CREATION_SECTION = {
  version: 1,
  title: 'New storyboard',
  subtitle: 'Describe your film and Vemaris drafts the scenes.',
  submitLabel: 'Create storyboard',
  secondarySubmitLabel: 'Start without a script',
  secondarySubmitArguments: { from_scratch: true },
  requiredAnyOf: ['idea', 'video_clone'],
  steps: [
    {
      id: 'story',
      title: 'Your story',
      subtitle: '',
      symbol: 'lightbulb',
      fields: [
        {
          id: 'idea', argument: 'prompt', type: 'longText', label: 'What is the film about?', required: false,
          placeholder: 'A lighthouse keeper finds a message in a bottle', defaultValue: '',
        },
        { id: 'long_prompts', argument: 'long_prompts', type: 'toggle', label: 'Longer scene descriptions', required: false, defaultValue: false },
        {
          id: 'extra_directives', argument: 'extra_directives', type: 'longText', label: 'Directives', required: false,
          placeholder: 'Always keep the camera low', defaultValue: '', presentation: 'disclosure',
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
          id: 'style', argument: 'style', type: 'styleGallery', label: 'Visual style', required: false, defaultValue: 'noir',
          options: STORYBOARD_WORKSPACE.creation.steps[1].fields[0].options,
        },
        {
          id: 'video_clone', argument: 'clone_video_url', type: 'mediaUpload', label: 'Video to clone', required: false, defaultValue: null,
          upload: {
            kind: 'video', maximumBytes: 104857600, allowedExtensions: ['mp4', 'mov'], allowedMIMETypes: ['video/mp4', 'video/quicktime'],
            emptyTitle: 'Drop a video to clone', emptySubtitle: 'MP4 or MOV, up to 10 minutes',
          },
        },
      ],
    },
    {
      id: 'shape',
      title: 'Length and shape',
      subtitle: '',
      symbol: 'film',
      fields: [
        { id: 'target_duration', argument: 'target_duration', type: 'duration', label: 'Length', required: false, defaultValue: 60, minimum: 15, maximum: 600, step: 1 },
        {
          id: 'aspect_ratio', argument: 'aspect_ratio', type: 'aspectRatio', label: 'Shape', required: false, defaultValue: '16:9',
          options: [
            { id: 'wide', label: 'Wide', value: '16:9' },
            { id: 'tall', label: 'Tall', value: '9:16' },
            { id: 'square', label: 'Square', value: '1:1' },
          ],
        },
        {
          id: 'scenes_count', argument: 'scenes_count', type: 'chips', label: 'Scenes', required: false, defaultValue: 8, allowsCustom: true,
          minimum: 1, maximum: 40,
          options: [
            { id: 'auto', label: 'Auto', value: 'auto' },
            { id: 'six', label: '6', value: 6 },
            { id: 'eight', label: '8', value: 8 },
            { id: 'twelve', label: '12', value: 12 },
          ],
        },
        {
          id: 'language', argument: 'language', type: 'choice', label: 'Language', required: false, defaultValue: 'en-US',
          options: [
            { id: 'auto', label: 'Same as the video', value: 'auto' },
            { id: 'english', label: 'English', value: 'en-US' },
            { id: 'german', label: 'German', value: 'de-DE' },
            { id: 'russian', label: 'Russian', value: 'ru' },
          ],
        },
      ],
    },
    {
      id: 'script',
      title: 'Script and mode',
      subtitle: '',
      symbol: 'sparkles',
      fields: [
        {
          id: 'model', argument: 'model', type: 'cards', label: 'Script writer', required: false, defaultValue: 'gemini-3-flash-preview',
          options: [
            { id: 'fast', label: 'Fast writer', value: 'gemini-3-flash-preview' },
            { id: 'pro', label: 'Careful writer', value: 'gemini-3.1-pro-preview' },
          ],
        },
        {
          id: 'output_mode', argument: 'output_mode', type: 'cards', label: 'Kind of film', required: false, defaultValue: 'video',
          options: [
            { id: 'video', label: 'Video scenes', value: 'video' },
            { id: 'voiceover', label: 'Slideshow with voice-over', value: 'voiceover' },
          ],
        },
        { id: 'seamless_frames', argument: 'seamless_frames', type: 'toggle', label: 'Seamless frames', required: false, defaultValue: false },
        { id: 'scene_continuity', argument: 'scene_continuity', type: 'toggle', label: 'Scene continuity', required: false, defaultValue: true },
        {
          id: 'image_scene_duration', argument: 'image_scene_duration', type: 'scale', label: 'Seconds per picture', required: false,
          defaultValue: 6, minimum: 3, maximum: 20, step: 1, lowLabel: 'Quick', highLabel: 'Slow',
          visibleWhen: { field: 'output_mode', equals: 'voiceover' },
        },
      ],
    },
  ],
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
  if (workspace === 'creation') document.workspaces = [{ ...STORYBOARD_WORKSPACE, creation: CREATION_SECTION }];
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
