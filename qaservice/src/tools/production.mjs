// A film's production documents, handed out in pieces by storychat_read_production: each page carries a piece of
// the document's JSON text, the version of the data it was cut from, and the offset of the next piece while pieces
// remain. The documents of a thread come from the film its story-chat thread belongs to, unless a test seeds them.
// Steered through the loopback route POST /__production (faults: a version that changes mid-read, STATE_CHANGED
// refusals, an oversize document, broken offsets, endless pages); slow pages come from the workspace's delays
// (POST /__workspace {"delays": {"storychat_read_production": {"delayMs": n}}}). Back to defaults on /__reset.
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { advanceNarrationTrack, advanceScriptedExport, findFilm, workspaceFilms } from './storyboard.mjs';
import { filmBoardDocument, filmWorldOf, filmWorldsDocument, resetFilmWorlds } from './filmworlds.mjs';
import { filmOfThread, registerWorkspaceTool } from './workspace.mjs';

const RESOURCES = new Set([
  'project', 'project_settings', 'model_preference', 'cast_library', 'film_worlds', 'film_board', 'scene_upscale_options',
]);
// The film settings the provider bar writes as metadata (update_project_settings) and reads back from project_settings.
const BAR_METADATA_KEYS = [
  'background_music', 'default_lighting', 'seamless_frames', 'image_animation', 'image_animation_intensity', 'seedance2_mode',
  'seedream_tier', 'seedream_resolution', 'gpt_image_2_5_variant',
];
const NEXT_OFFSET_FORMS = new Set(['number', 'text', 'fraction', 'huge', 'decreasing', 'missing']);
// Over 12,000,000 bytes of UTF-8 in two-byte characters.
const OVERSIZE_CHARACTERS = 6000001;

const production = {};

function resetProduction() {
  // thread id → {project, project_settings, model_preference}: documents a test gave; the rest come from the film.
  production.documents = new Map();
  // Characters of JSON text in one piece.
  production.pageSize = 4096;
  // The data version every page reports; it goes up when a fault changes the data.
  production.version = 1;
  // Pages served since the reset, and after how many more the data changes (none: it does not).
  production.pagesServed = 0;
  production.changeVersionAfter = null;
  // The next this many requests that carry a version (a read past its first page) are refused with STATE_CHANGED,
  // each as the data changes to a new version.
  production.stateChanged = 0;
  production.oversize = false;
  production.nextOffsetForm = 'number';
  // Every page announces a next one, past the end of the text too.
  production.endless = false;
  // The resolutions a scene's clip may be shot again in (scene_upscale_options, for every scene).
  production.upscaleOptions = ['1080p', '4k'];
  // Every request, in order: {thread_id, resource, offset, version, parameters}.
  production.requests = [];
}
resetProduction();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

// The documents of a film, as its settings stand.
function filmDocuments(film) {
  const project = {
    storyboard_id: film.storyboard_id,
    title: film.title,
    status: film.status,
    aspect_ratio: film.aspect_ratio,
    language: film.language ?? 'en',
    metadata: { style: film.style ?? '', scenario_model: film.scenario_model ?? '', ai_effort: film.ai_effort ?? 'low' },
    counts: { scenes: film.scenes.length, characters: film.characters.length },
    // Each scene's uid and its video references, as set_scene_reference_videos leaves them.
    scenes: film.scenes.map((scene) => ({
      uid: scene.uid, reference_videos: Array.isArray(scene.reference_videos) ? scene.reference_videos : [],
    })),
  };
  // The settings' metadata also carries the loudness choice, the steps of a running export, the narration and the
  // settings the storyboard editor's provider bar keeps as metadata.
  const settingsMetadata = { ...project.metadata, ...(film.export ?? {}), ...(film.narration ?? {}) };
  if (typeof film.settings?.normalize_audio === 'boolean') settingsMetadata.normalize_audio = film.settings.normalize_audio;
  // Why writing the film's script failed, as the service explains it.
  if (typeof film.script_error === 'string') settingsMetadata.error = film.script_error;
  // The length a director's brief asked for.
  if (Number.isInteger(film.target_duration)) settingsMetadata.target_duration = film.target_duration;
  // The world the film is linked to.
  const world = filmWorldOf(film.storyboard_id);
  if (world !== undefined) {
    settingsMetadata.film_world_id = world;
    project.metadata.film_world_id = world;
  }
  // Whether drawn scene storyboards go to the video engine (update_project_settings).
  if (typeof film.settings?.scene_board_references === 'boolean') {
    settingsMetadata.scene_board_references = film.settings.scene_board_references;
  }
  for (const key of BAR_METADATA_KEYS) {
    if (film.settings !== null && typeof film.settings === 'object' && key in film.settings) settingsMetadata[key] = film.settings[key];
  }
  return {
    project,
    cast_library: castLibrary(film),
    project_settings: { storyboard_id: film.storyboard_id, aspect_ratio: project.aspect_ratio, language: project.language, metadata: settingsMetadata },
    model_preference: film.scenario_model ?? '',
  };
}

// The characters of the account's other films, as the cast library lists them: the film, the character's place in
// its cast, its name, the film's title and its picture (its main picture, else its portrait).
function castLibrary(film) {
  const entries = [];
  for (const other of workspaceFilms()) {
    if (String(other.storyboard_id) === String(film.storyboard_id)) continue;
    other.characters.forEach((character, index) => {
      const entry = { storyboard_id: other.storyboard_id, index, name: character.name ?? '', film: other.title };
      const picture = character.image_url ?? character.portrait_url;
      if (typeof picture === 'string') entry.image_url = picture;
      entries.push(entry);
    });
  }
  return entries;
}

function documentsOf(threadID) {
  const seeded = production.documents.get(String(threadID));
  if (seeded) return seeded;
  const filmID = filmOfThread(threadID);
  const film = filmID === undefined ? undefined : findFilm(filmID);
  return film ? filmDocuments(film) : undefined;
}

function documentText(document) {
  if (!production.oversize) return JSON.stringify(document);
  return JSON.stringify({ document, padding: '\u00e9'.repeat(OVERSIZE_CHARACTERS) });
}

function nextOffsetValue(offset, next) {
  switch (production.nextOffsetForm) {
    case 'text':
      return String(next);
    case 'fraction':
      return next + 0.5;
    case 'huge':
      return 1e300;
    case 'decreasing':
      return offset > 0 ? offset - 1 : next;
    case 'missing':
      return undefined;
    default:
      return next;
  }
}

function readProduction({ thread_id, resource, offset = 0, version, id, parameters }) {
  production.requests.push({ thread_id, resource, offset, version: version ?? null, parameters: parameters ?? null });
  if (!RESOURCES.has(resource)) return errorResult('UNKNOWN_RESOURCE', `No production resource ${resource}.`);
  // A scripted export and a track being stitched move on as the settings are read from the start (each read, not
  // each page).
  if (resource === 'project_settings' && !production.documents.has(String(thread_id)) && !(Number(offset) > 0)) {
    const filmID = filmOfThread(thread_id);
    if (filmID !== undefined) {
      advanceScriptedExport(filmID);
      advanceNarrationTrack(filmID);
    }
  }
  const documents = documentsOf(thread_id);
  if (!documents) return errorResult('NOT_FOUND', 'No such thread.');
  if (version !== undefined && production.stateChanged > 0) {
    production.stateChanged -= 1;
    // The data moved on: the read that starts over sees the new version.
    production.version += 1;
    return errorResult('STATE_CHANGED', 'The film changed while it was read. Read it again from the start.');
  }
  // The worlds belong to the account, not to one film.
  const document = resource === 'film_worlds' ? filmWorldsDocument()
    : resource === 'film_board' ? filmBoardDocument(id)
    : resource === 'scene_upscale_options' ? { options: production.upscaleOptions.map((resolution) => ({ resolution })) }
    : documents[resource];
  const whole = documentText(document);
  const start = Math.max(0, Math.trunc(Number(offset) || 0));
  const end = start + production.pageSize;
  const page = { content: whole.slice(start, end), version: String(production.version) };
  if (end < whole.length || production.endless) {
    const next = nextOffsetValue(start, end);
    if (next !== undefined) page.next_offset = next;
  }
  production.pagesServed += 1;
  if (production.changeVersionAfter !== null && production.pagesServed >= production.changeVersionAfter) {
    production.version += 1;
    production.changeVersionAfter = null;
  }
  return text(page);
}

export function register(server, { state }) {
  if (!state.productionResetHooked) {
    state.productionResetHooked = true;
    state.onReset(resetProduction);
    state.onReset(resetFilmWorlds);
  }
  registerWorkspaceTool(
    server,
    'storychat_read_production',
    {
      description: "A piece of one of a film's production documents, from an offset, with the data version.",
      inputSchema: {
        thread_id: z.any(),
        resource: z.string(),
        offset: z.number().optional(),
        version: z.any().optional(),
        scene_index: z.any().optional(),
        id: z.any().optional(),
        parameters: z.any().optional(),
      },
    },
    async (args) => readProduction(args),
  );
}

function wholeCount(value, name, minimum) {
  if (!Number.isInteger(value) || value < minimum) throw new SteeringRefusal(`${name} must be an integer of at least ${minimum}`);
  return value;
}

// POST /__production (loopback only), each member optional: {"documents": {thread: {project, project_settings,
// model_preference}} (replaces the seeded ones), "pageSize": n, "changeVersionAfter": pages (null: never),
// "stateChanged": n, "oversize": bool, "nextOffsetForm": "number"|"text"|"fraction"|"huge"|"decreasing"|"missing",
// "endless": bool, "upscaleOptions": [resolution text]}. GET shows the state with every request so far.
export function productionRoutes() {
  return featureControlRoute('/__production', {
    show: () => ({
      documents: Object.fromEntries(production.documents),
      pageSize: production.pageSize,
      version: production.version,
      pagesServed: production.pagesServed,
      stateChanged: production.stateChanged,
      oversize: production.oversize,
      nextOffsetForm: production.nextOffsetForm,
      endless: production.endless,
      upscaleOptions: production.upscaleOptions,
      requests: production.requests,
    }),
    apply: (body) => {
      if (body.documents !== undefined) {
        if (body.documents === null || typeof body.documents !== 'object' || Array.isArray(body.documents))
          throw new SteeringRefusal('documents must be an object of threads');
        production.documents = new Map(Object.entries(body.documents));
      }
      if (body.pageSize !== undefined) production.pageSize = wholeCount(body.pageSize, 'pageSize', 1);
      if (body.changeVersionAfter !== undefined) {
        production.changeVersionAfter =
          body.changeVersionAfter === null ? null : production.pagesServed + wholeCount(body.changeVersionAfter, 'changeVersionAfter', 1);
      }
      if (body.stateChanged !== undefined) production.stateChanged = wholeCount(body.stateChanged, 'stateChanged', 0);
      if (body.oversize !== undefined) production.oversize = body.oversize === true;
      if (body.nextOffsetForm !== undefined) {
        if (!NEXT_OFFSET_FORMS.has(body.nextOffsetForm)) throw new SteeringRefusal('unknown nextOffsetForm');
        production.nextOffsetForm = body.nextOffsetForm;
      }
      if (body.endless !== undefined) production.endless = body.endless === true;
      if (body.upscaleOptions !== undefined) {
        if (!Array.isArray(body.upscaleOptions) || !body.upscaleOptions.every((entry) => typeof entry === 'string'))
          throw new SteeringRefusal('upscaleOptions must be an array of texts');
        production.upscaleOptions = [...body.upscaleOptions];
      }
    },
  });
}
