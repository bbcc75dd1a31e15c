// The storyboard workspace: films (storyboard projects) kept in memory and the tools that list, create, read and
// rename them. Tests seed films and faults through the loopback control route POST /__storyboard; everything goes
// back to empty on /__reset.
import { setTimeout as sleep } from 'node:timers/promises';

import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { filmCut } from '../filmcut.mjs';
import { ownMediaURL } from '../routes/media.mjs';
import { balanceCredits, spendCredits } from './billing.mjs';
import { filmAgentStatus } from './directorruns.mjs';

const PAGE_LIMIT = 50;
// How long the calls of a gathering wait at most for the rest, so that a client that never sends them all ends.
const GATHER_BOUND_MS = 20000;
const BOARD_PAGE_LIMIT = 100;
// The cast list carries a long appearance prompt shortened to this many characters (and says so); the full prompt
// comes with detail "full".
export const LISTED_APPEARANCE_LIMIT = 160;

// A character as the cast list shows it: a long appearance prompt cut short with appearance_prompt_truncated.
function listedCharacter(character) {
  const prompt = character.appearance_prompt;
  if (typeof prompt !== 'string' || prompt.length <= LISTED_APPEARANCE_LIMIT) return character;
  return { ...character, appearance_prompt: `${prompt.slice(0, LISTED_APPEARANCE_LIMIT)}…`, appearance_prompt_truncated: true };
}
// The languages create_film accepts, advertised as its schema's "language" enum.
export const FILM_LANGUAGES = ['en', 'en-US', 'en-GB', 'de', 'fr-FR', 'es-ES', 'it', 'ja', 'pt-BR', 'ru', 'uk'];
// The workflows the storyboard screens edit; read_scenes refuses the others.
const SUPPORTED_MODES = new Set(['video', 'video_voiceover', 'voiceover', 'voice_first', 'first_last_frame']);

// The workspace's state, shared by every MCP session.
const workspace = {
  films: [],
  // Tool name → { error: { code, detail }, delayMs, gather }: the next calls of that tool wait, then fail when an
  // error is set. With `gather` (n), the first n calls after the faults were set are held until the nth has come,
  // so that n calls are under way at once however the client's requests are spread in time; the delay follows.
  faults: {},
  // Tool name → { arrived, waiting } of a `gather` fault: the calls come so far and the release of those held.
  gatherings: {},
  // op_id → storyboard_id of create_film, so that a repeated creation names the same film.
  createdByOperation: new Map(),
  // op_id → {code, detail}: the confirmed creations refused (not enough credits), answered so again under that op_id.
  refusedByOperation: new Map(),
  // The arguments of every create_film that made a film, in order.
  creations: [],
  // The credits create_film asks to confirm before it makes a film; null: it makes the film at once (free).
  createCost: null,
  // Every priced creation charged, {op_id, charged}: each op_id once (a repeat names the film it made).
  creationCharges: [],
  // How create_film writes a new film's script: null, the film is ready at once without scenes; else {scenes,
  // everyMs, fail, error}: the film is "writing" and gains one scene every everyMs until it has `scenes` (then "ready"
  // one interval later), or, with fail, turns "failed" without a scene after everyMs, its settings' metadata naming
  // `error` as the reason when one is given.
  scriptWriting: null,
  nextId: 1000,
  styles: [],
  scriptModels: [],
  // Every change of a film's settings, in order: {storyboard_id, via ("set_project_settings" or the free action's
  // name), settings}.
  settingWrites: [],
};

function resetWorkspace() {
  workspace.films = [];
  // Whether a scene's full read fails as for a film without a director (the "no agent" refusal).
  workspace.detailNoAgent = false;
  replaceFaults({});
  workspace.running = {};
  workspace.mostRunning = {};
  workspace.createdByOperation = new Map();
  workspace.refusedByOperation = new Map();
  workspace.creations = [];
  workspace.createCost = null;
  workspace.creationCharges = [];
  workspace.scriptWriting = null;
  workspace.nextId = 1000;
  workspace.settingWrites = [];
  // Where the seed's media are served (the seed names it), for the frames and clips of a director's new film.
  workspace.mediaBase = null;
  // Board reads after a drawn reference's turn completed before its picture is on the board (0: the next read).
  workspace.referencePictureReads = 0;
  // How a narration "track" action ends: after `reads` reads of the film's project_settings (0: at once, with its
  // turn), with the track's address, or with `error` as the film's track error.
  workspace.narrationTrack = { reads: 0, error: null };
  // The proposals a completed suggest_references adds to its film's board, after as many board reads as
  // suggestionReads says (an empty list: an analysis that proposes nothing new).
  workspace.suggestedSlots = [
    { name: 'Flower stall', prompt: 'A flower stall under a striped awning, buckets of tulips', asset_type: 'place', scene_indices: [1] },
    { name: 'Tram stop', prompt: 'A tram stop shelter with a glowing timetable', asset_type: 'place', scene_indices: [2, 3] },
  ];
  workspace.suggestionReads = 1;
  workspace.styles = [
    { name: 'Cinematic', slug: 'cinematic', label: 'Cinematic', thumbnail_url: 'https://cdn.vemaris.com/styles/cinematic.jpg' },
    { name: 'Anime', id: 12 },
  ];
  // The last two are the script writers of the whole new-storyboard form (config.mjs CREATION_SECTION).
  workspace.scriptModels = [
    { id: 'fast', typical_credits: '40', high_credits: 90 },
    { id: 'deep', typical_credits: 120 },
    { id: 'gemini-3-flash-preview', typical_credits: 60, high_credits: 150 },
    { id: 'gemini-3.1-pro-preview', typical_credits: 140 },
  ];
}
resetWorkspace();

// A film as list_films shows it.
function filmEntry(film) {
  return {
    storyboard_id: film.storyboard_id,
    title: film.title,
    status: film.status,
    // A film whose mode the list leaves out (as an older list does) reads as a plain video until it is opened.
    output_mode: film.mode_unlisted ? undefined : film.output_mode,
    scenes_count: film.scenes.length,
    // The clip count and poster, for films that state them.
    with_video: film.with_video,
    thumbnail_url: film.thumbnail_url,
    aspect_ratio: film.aspect_ratio,
    updated_at: film.updated_at,
  };
}

function normalisedFilm(seed, index) {
  return {
    storyboard_id: seed.storyboard_id ?? `film-${index + 1}`,
    title: seed.title ?? `Film ${index + 1}`,
    status: seed.status ?? 'ready',
    output_mode: seed.output_mode ?? 'video',
    aspect_ratio: seed.aspect_ratio ?? '16:9',
    updated_at: seed.updated_at ?? new Date(0).toISOString(),
    scenes: Array.isArray(seed.scenes) ? seed.scenes : [],
    characters: Array.isArray(seed.characters) ? seed.characters : [],
    board: {
      cards: Array.isArray(seed.board?.cards) ? seed.board.cards : [],
      slots: Array.isArray(seed.board?.slots) ? seed.board.slots : [],
      analyzing: seed.board?.analyzing === true,
    },
    endless: seed.endless === true,
    mode_unlisted: seed.mode_unlisted === true,
    // What the list states of the film's clips and poster, when the seed gives it.
    with_video: Number.isInteger(seed.with_video) ? seed.with_video : undefined,
    thumbnail_url: typeof seed.thumbnail_url === 'string' ? seed.thumbnail_url : undefined,
    // The idea settings; the production documents give their defaults when the seed names none.
    language: seed.language,
    style: seed.style,
    scenario_model: seed.scenario_model,
    ai_effort: seed.ai_effort,
    // The settings part of film_status: the seed's object as it is, else the workspace's usual engines.
    settings: seed.settings !== undefined ? seed.settings : defaultSettings(),
    // The narration members of the project_settings metadata ("narration_mode", "narrator_voice_provider"...), as
    // given; the narration actions change them. A scene's take lives in its own narration_* members.
    narration: seed.narration !== null && typeof seed.narration === 'object' && !Array.isArray(seed.narration)
      ? { ...seed.narration } : {},
    // A finished film already there (film_status names it).
    final_video_url: typeof seed.final_video_url === 'string' ? seed.final_video_url : undefined,
    // A scripted export: its steps, each the export members of the project_settings metadata, one a read of that
    // resource; the read after the last finds the film finished at `export_final_video_url`.
    ...scriptedExport(seed),
  };
}

function scriptedExport(seed) {
  if (!Array.isArray(seed.export_steps)) return {};
  const steps = seed.export_steps.filter((step) => step !== null && typeof step === 'object' && !Array.isArray(step));
  return {
    status: seed.status ?? 'exporting',
    exportScript: {
      steps,
      finalVideoURL: typeof seed.export_final_video_url === 'string' ? seed.export_final_video_url : madeMediaURL(EXPORTED_FILM_URL),
    },
  };
}

// A read of a film's project_settings begins: a scripted export moves on by one step, or finishes after its last.
export function advanceScriptedExport(storyboardID) {
  const film = findFilm(storyboardID);
  const script = film?.exportScript;
  if (!script) return;
  if (script.steps.length > 0) {
    film.export = script.steps.shift();
  } else {
    delete film.export;
    delete film.exportScript;
    film.final_video_url = script.finalVideoURL;
    film.status = 'exported';
  }
  film.updated_at = new Date().toISOString();
}

// The engines, labels and lists a film's settings name when the seed gives none.
function defaultSettings() {
  return {
    engine: 'cinema_v2',
    video_providers: [
      { value: 'cinema_v2', label: 'Cinema 2', resolutions: ['720p', '1080p'] },
      // Shoots 5 s clips only: a switch to it shortens or lengthens the scenes of other lengths.
      { value: 'swift-motion', note: 'Fast drafts', resolutions: ['480p', 720], min_duration: 5, max_duration: 5 },
    ],
    video_resolution: '1080p',
    engine_limits: { resolutions: ['720p', '1080p'], max_duration: 10 },
    engine_settings: { motion: 'medium', seed: 7 },
    speech_language: 'en',
    recommended_engine: 'cinema_v2',
    image_provider: 'north_star_pro',
    image_providers: [
      { value: 'north_star_pro', label: 'North Star Pro' },
      { value: 'pixel-forge' },
    ],
    project_image_providers: [{ value: 'north_star_pro' }, { value: 'lumen_v4', label: 'Lumen 4' }],
    image_provider_labels: { north_star_pro: 'North Star Pro', lumen_v4: 'Lumen 4' },
    scene_cinematography: {
      camera: ['static', 'dolly in', 'orbit'], lens: ['24mm', 50], mood: [],
      shot_type: ['close_up', 'wide-shot', 'low_angle-shot'], camera_movement: ['static', 'dolly_in'], lighting: ['golden_hour', 'neon'],
    },
  };
}

// The engine that shoots from first frames only (listed by the firstFrameEngine knob).
const FIRST_FRAME_ENGINE = 'grok';

// The settings set_project_settings keeps in the film's engine_settings object.
const ENGINE_SETTING_KEYS = ['audio', 'veo_mode', 'kling_mode', 'seedance2_fast'];

function sceneDuration(scene) {
  return typeof scene.duration === 'number' ? scene.duration : 5;
}

// The scenes whose length the engine cannot shoot, with its range [min, max] (its video_providers entry's
// min_duration and max_duration) and its label; none when the engine names no range or every scene fits.
function scenesOutsideEngine(film, engine) {
  const providers = Array.isArray(film.settings?.video_providers) ? film.settings.video_providers : [];
  const entry = providers.find((provider) => provider?.value === engine);
  if (!entry || typeof entry.min_duration !== 'number' || typeof entry.max_duration !== 'number') return null;
  const range = [entry.min_duration, entry.max_duration];
  const scenes = film.scenes.filter((scene) => sceneDuration(scene) < range[0] || sceneDuration(scene) > range[1]);
  if (scenes.length === 0) return null;
  return { scenes, range, label: entry.label ?? engine };
}

// Writes settings into a film's settings object, where film_status shows them; a seeded settings value that is not
// an object is replaced by one. Records the write.
function writeSettings(film, settings, via) {
  const entries = Object.entries(settings);
  if (entries.length === 0) return false;
  if (film.settings === null || typeof film.settings !== 'object' || Array.isArray(film.settings)) film.settings = {};
  for (const [key, value] of entries) film.settings[key] = value;
  workspace.settingWrites.push({ storyboard_id: film.storyboard_id, via, settings });
  return true;
}

// The settings of a film's idea step that update_project_settings writes onto the film.
const IDEA_SETTINGS = ['aspect_ratio', 'language', 'style', 'scenario_model'];

// The settings of the narration action and the metadata members they set; "enabled" sets the mode.
const NARRATION_SETTINGS = {
  provider: 'narrator_voice_provider', voice_id: 'narrator_voice_id', voice_name: 'narrator_voice_name',
  direction: 'narrator_voice', density: 'narration_density', length: 'narration_length', mix: 'narration_mix',
  language: 'narration_language', narration_volume: 'narration_volume', duck_volume: 'narration_duck',
};

// The track a "track" action stitches (one of the media fixtures, on the service's media host).
export const NARRATION_TRACK_URL = 'https://media.vemaris.com/audio.mp3';

// What a narration action makes: a scene's voiced take ("voice", the seed's spoken line) or the film's stitched
// track ("track", the audio fixture). Once seeded, both come from this stand-in's own media route under the seed's
// base, which a client here reaches; without a seed, from the service's media host.
function narrationMediaURL(kind) {
  const base = workspace.mediaBase;
  if (!base) return NARRATION_TRACK_URL;
  return kind === 'voice' ? `${base}/media/seed/voice.mp3` : `${base}/media/audio.mp3`;
}

// The end of a film's track: its address, or the error it failed with.
function finishNarrationTrack(metadata, error) {
  metadata.narration_track_building = false;
  if (typeof error === 'string') metadata.narration_track_error = error;
  else metadata.narration_track_url = narrationMediaURL('track');
}

// A read of a film's project_settings begins: a track being stitched moves on by one read, and ends after its last.
export function advanceNarrationTrack(storyboardID) {
  const film = findFilm(storyboardID);
  const script = film?.narrationTrackScript;
  if (!script) return;
  script.readsLeft -= 1;
  if (script.readsLeft > 0) return;
  delete film.narrationTrackScript;
  if (film.narration === null || typeof film.narration !== 'object') film.narration = {};
  finishNarrationTrack(film.narration, script.error);
}

// One narration sub-action on a film: its settings, its track, the clean-up of its takes, or a scene's take (voiced
// afresh, the offset, the delivery direction, the voice sample taken from it or, with the index -1, cleared).
function applyNarration(film, parameters, sceneAt) {
  if (film.narration === null || typeof film.narration !== 'object') film.narration = {};
  const metadata = film.narration;
  switch (parameters.action) {
    case 'settings': {
      let changed = false;
      if (typeof parameters.enabled === 'boolean') {
        metadata.narration_mode = parameters.enabled ? 'tts' : 'off';
        changed = true;
      }
      for (const [key, member] of Object.entries(NARRATION_SETTINGS)) {
        if (key in parameters) {
          metadata[member] = parameters[key];
          changed = true;
        }
      }
      return changed;
    }
    case 'track': {
      // A new track replaces the last one, or its failure; it is stitched for as many settings reads as steered.
      delete metadata.narration_track_url;
      delete metadata.narration_track_error;
      const { reads, error } = workspace.narrationTrack;
      if (reads > 0) {
        metadata.narration_track_building = true;
        film.narrationTrackScript = { readsLeft: reads, error };
      } else {
        finishNarrationTrack(metadata, error);
      }
      return true;
    }
    case 'repair':
      metadata.narration_repairing = false;
      delete metadata.narration_repair_error;
      return true;
    case 'reference': {
      if (parameters.scene_index === -1) {
        metadata.narrator_voice_ref_urls = [];
        return true;
      }
      const scene = sceneAt(parameters.scene_index);
      if (!scene || typeof scene.narration_url !== 'string') return false;
      metadata.narrator_voice_ref_urls = [scene.narration_url];
      return true;
    }
    case 'voice': {
      const scene = sceneAt(parameters.scene_index);
      if (!scene) return false;
      Object.assign(scene, { narration_status: 'ready', narration_url: narrationMediaURL('voice'), narration_stale: false });
      delete scene.narration_error;
      return true;
    }
    case 'offset':
    case 'delivery': {
      const scene = sceneAt(parameters.scene_index);
      const value = parameters[parameters.action];
      if (!scene || value === undefined) return false;
      scene[`narration_${parameters.action}`] = value;
      return true;
    }
    default:
      return false;
  }
}

// The free actions of the story-chat action protocol, applied to a film when their turn completes: stopping a
// frame or a portrait, choosing a clip or a picture the scene already has, changing the film's settings, its
// title or the director's effort, taking a character of another film into the cast. Scenes are found by their
// "pos" (their place when they have none), characters by their place in the cast. Unknown actions and targets
// change nothing.
export function applyFreeAction(storyboardID, action, parameters) {
  const film = findFilm(storyboardID);
  if (!film || parameters === null || typeof parameters !== 'object') return false;
  const sceneAt = (index) => film.scenes.find((scene, place) => (scene.pos ?? place) === index);
  let changed = false;
  if (action === 'rename_project') {
    if (typeof parameters.title !== 'string' || parameters.title.trim() === '') return false;
    film.title = parameters.title;
    changed = true;
  } else if (action === 'update_project_settings') {
    const { storyboard_id: ignored, ...settings } = parameters;
    // The idea settings live on the film itself, where its production documents read them.
    for (const key of IDEA_SETTINGS) {
      if (key in settings) {
        film[key] = settings[key];
        delete settings[key];
        changed = true;
      }
    }
    if (Object.keys(settings).length > 0) changed = writeSettings(film, settings, action) || changed;
  } else if (action === 'narration') {
    changed = applyNarration(film, parameters, sceneAt);
  } else if (action === 'update_narrator') {
    // The narrator's voice: the direction always; the chosen voice's id, provider and name only when sent (a
    // direction alone leaves the chosen voice as it was).
    if (typeof parameters.voice_description !== 'string') return false;
    if (film.narration === null || typeof film.narration !== 'object') film.narration = {};
    film.narration.narrator_voice = parameters.voice_description;
    for (const [key, member] of [['voice_id', 'narrator_voice_id'], ['voice_provider', 'narrator_voice_provider'], ['voice_name', 'narrator_voice_name']]) {
      if (typeof parameters[key] === 'string') film.narration[member] = parameters[key];
    }
    changed = true;
  } else if (action === 'set_effort') {
    if (typeof parameters.effort === 'string') {
      film.ai_effort = parameters.effort;
      changed = true;
    }
  } else if (action === 'generate_reference') {
    // The picture is drawn: it reaches the board after as many board reads as the knob says.
    const suggestion = parameters.suggestion;
    if (suggestion === null || typeof suggestion !== 'object' || Array.isArray(suggestion)) return false;
    film.pendingPictures = [...(film.pendingPictures ?? []), {
      suggestion, replace_url: typeof parameters.replace_url === 'string' ? parameters.replace_url : null,
      readsLeft: workspace.referencePictureReads,
    }];
    return true;
  } else if (action === 'suggest_references') {
    // The director's proposals reach the board a few reads later; one already there is not proposed again.
    film.pendingSlots = [...(film.pendingSlots ?? []), {
      slots: workspace.suggestedSlots.map((slot) => ({ ...slot })), readsLeft: workspace.suggestionReads,
    }];
    return true;
  } else if (action === 'import_character') {
    // A character of another film joins this one's cast, as a copy with a uid of its own.
    const source = findFilm(parameters.source_storyboard_id);
    const index = Number(parameters.character_index);
    const character = source && Number.isInteger(index) ? source.characters[index] : undefined;
    if (!character || source === film) return false;
    const copies = film.characters.filter((each) => String(each.uid).startsWith(`${character.uid}-copy`)).length;
    film.characters.push({ ...character, uid: `${character.uid}-copy${copies + 1}` });
    changed = true;
  } else if (action === 'stop_character_portrait') {
    const character = film.characters[parameters.character_index];
    if (character) {
      character.portrait_status = 'stopped';
      changed = true;
    }
  } else {
    const scene = sceneAt(parameters.scene_index);
    if (scene && action === 'stop_scene_frame') {
      scene.image_status = 'stopped';
      changed = true;
    } else if (scene && action === 'select_scene_take' && typeof parameters.video_url === 'string') {
      Object.assign(scene, { video_url: parameters.video_url, video_status: 'ready', has_video: true });
      changed = true;
    } else if (scene && action === 'stop_scene_shoot') {
      scene.video_status = 'stopped';
      changed = true;
    } else if (scene && action === 'set_scene_reference_videos' && Array.isArray(parameters.reference_videos)) {
      scene.reference_videos = parameters.reference_videos;
      changed = true;
    } else if (scene && action === 'grab_video_reference' && typeof parameters.video_url === 'string') {
      // A still of the clip at the moment asked, kept with the scene.
      scene.grabbed_references = [...(scene.grabbed_references ?? []), {
        video_url: parameters.video_url, timestamp: parameters.timestamp, name: parameters.name,
      }];
      changed = true;
    } else if (scene && action === 'select_scene_frame' && typeof parameters.image_url === 'string') {
      Object.assign(scene, { image_url: parameters.image_url, image_status: 'ready', has_image: true });
      changed = true;
    } else if (scene && action === 'set_scene_keyframe_ref' && typeof parameters.use_keyframe === 'boolean') {
      scene.keyframe_as_reference = parameters.use_keyframe;
      changed = true;
    } else if (scene && action === 'regenerate_scene_text') {
      // The scene's text written again: new prompts, numbered by how often it was rewritten.
      scene.text_rewrites = (scene.text_rewrites ?? 0) + 1;
      const number = (scene.pos ?? 0) + 1;
      scene.image_prompt = `Scene ${number}, written again (${scene.text_rewrites}): the street holds its breath under the rain.`;
      scene.video_prompt = `Slow push in, take ${scene.text_rewrites}.`;
      changed = true;
    }
  }
  if (changed) film.updated_at = new Date().toISOString();
  return changed;
}

// The film an export assembles, once it is done (one of the media fixtures, on the service's media host).
export const EXPORTED_FILM_URL = 'https://media.vemaris.com/clip.mp4';

// A piece this stand-in makes, on the service's media host; once seeded, the same object on the stand-in's own
// media route under the seed's base, which a client here reaches.
export function madeMediaURL(url) {
  return ownMediaURL(url, workspace.mediaBase);
}

// The seeded account's export assembles the film from its shot scenes' clips (filmcut.mjs); elsewhere, and for a
// film without such clips, the fixture film stands for it.
function assembledFilm(film) {
  if (!workspace.mediaBase) return { state: 'none' };
  return filmCut(film);
}

// Begins assembling the film an export of the seeded account makes (nothing when it is made already).
export function assembleFilm(storyboardID) {
  const film = findFilm(storyboardID);
  if (film) assembledFilm(film);
}

// Moves a film's export along as its turn is followed: {polls, of} while it runs (its pictures animated one a
// poll, then the stitching on the last poll before the end), {finished} when the turn ends. A finished export
// names the final film and clears the steps; a failed one leaves the stitching step with its error. The steps
// show in the metadata of the film's project_settings resource, the final film in film_status.
export function advanceFilmExport(storyboardID, { polls, of, finished }) {
  const film = findFilm(storyboardID);
  if (!film) return;
  if (finished === true) {
    delete film.export;
    const assembled = assembledFilm(film);
    film.final_video_url = madeMediaURL(assembled.objectKey
      ? `https://media.vemaris.com/${assembled.objectKey}` : EXPORTED_FILM_URL);
    film.status = 'exported';
  } else if (finished === false) {
    film.export = { export_step: 'stitching', stitch_error: 'The film could not be stitched.' };
  } else if (polls < of - 1) {
    const total = film.scenes.length;
    film.export = { export_step: 'animating_images', export_current: Math.min(total, polls), export_total: total };
  } else {
    film.export = { export_step: 'stitching' };
  }
  film.updated_at = new Date().toISOString();
}

// A scene as a brief page lists it: its full prompts and dialogue stay for the full read.
// A scene's brief form: the prompts and texts cut to previews; the dialogue, description and action only in full.
function briefScene(scene) {
  const {
    image_prompt: imagePrompt, video_prompt: videoPrompt, dialogue, scene_text: sceneText, description, action, ...brief
  } = scene;
  if (typeof imagePrompt === 'string') brief.prompt_preview = imagePrompt.slice(0, 80);
  if (typeof sceneText === 'string') brief.text_preview = sceneText.slice(0, 80);
  return brief;
}

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

// The refusal of a film without a director, as the service words it.
export const NO_AGENT_DETAIL = 'This film has no agent yet: call set_film_agent first.';

// A scene in full: as seeded, with the agent's report as it stands ("agent_prep": its steps with their audit
// findings, "earlier_steps_hidden"; "agent_check": the footage check; "takes", each with "older_takes_hidden" where
// the service left older ones out). A scene with a clip and no seeded takes has its clip as the one take in the film; of seeded takes, the one whose
// address is the scene's clip is current.
// Like the service, the full read also carries the brief's frame-prompt preview and says whether the frame prompt
// it gives is only a part ("image_prompt_partial") or was cut short ("image_prompt_truncated"), each false unless a
// scene is seeded otherwise.
function fullScene(film, found) {
  const detail = { ...found, detail: 'full' };
  if (detail.prompt_preview === undefined && typeof found.image_prompt === 'string') {
    detail.prompt_preview = found.image_prompt.slice(0, 80);
  }
  if (detail.image_prompt_partial === undefined) detail.image_prompt_partial = false;
  if (detail.image_prompt_truncated === undefined) detail.image_prompt_truncated = false;
  if (detail.takes === undefined && typeof found.video_url === 'string') {
    detail.takes = [{ url: found.video_url, created_at: found.video_created_at ?? film.updated_at, current: true }];
  } else if (Array.isArray(detail.takes) && detail.takes.some((take) => take?.url === found.video_url)) {
    // A take put into the film (select_scene_take) is the current one from then on.
    detail.takes = detail.takes.map((take) => (take?.url === undefined ? take : { ...take, current: take.url === found.video_url }));
  }
  return detail;
}

// The agent prepared a scene: one more step in its report. False when there is no such film or scene.
export function notePreparationStep(storyboardID, uid, step) {
  const scene = findFilm(storyboardID)?.scenes.find((candidate) => candidate.uid === uid);
  if (!scene) return false;
  const report = scene.agent_prep !== null && typeof scene.agent_prep === 'object' && !Array.isArray(scene.agent_prep)
    ? scene.agent_prep : {};
  const steps = Array.isArray(report.steps) ? report.steps : [];
  scene.agent_prep = { ...report, steps: [...steps, step] };
  return true;
}

// Puts the drawn pictures whose wait is over on the board: a proposal becomes a card (and leaves the proposals),
// a redrawn card gets a new picture.
function revealDrawnPictures(film) {
  const waiting = [];
  for (const pending of film.pendingPictures ?? []) {
    if (pending.readsLeft > 0) {
      waiting.push({ ...pending, readsLeft: pending.readsLeft - 1 });
      continue;
    }
    const { name = '', prompt = '', asset_type: assetType = 'general' } = pending.suggestion;
    film.nextDrawn = (film.nextDrawn ?? 0) + 1;
    const picture = madeMediaURL(`https://media.vemaris.com/references/${encodeURIComponent(film.storyboard_id)}-${film.nextDrawn}.png`);
    if (pending.replace_url !== null) {
      const card = film.board.cards.find((each) => each.image_url === pending.replace_url);
      if (card) card.image_url = picture;
      continue;
    }
    film.board.slots = film.board.slots.filter((slot) => slot.name !== name || slot.prompt !== prompt);
    film.board.cards.push({ id: `ref-drawn-${film.nextDrawn}`, title: name, image_url: picture, description: prompt, asset_type: assetType });
  }
  film.pendingPictures = waiting;
  const proposing = [];
  for (const pending of film.pendingSlots ?? []) {
    if (pending.readsLeft > 0) {
      proposing.push({ ...pending, readsLeft: pending.readsLeft - 1 });
      continue;
    }
    for (const slot of pending.slots) {
      if (!film.board.slots.some((each) => each.name === slot.name && each.prompt === slot.prompt)) film.board.slots.push(slot);
    }
  }
  film.pendingSlots = proposing;
}

export function workspaceFilms() {
  return workspace.films;
}

// A copy of a film under a new id and `title` (its scenes, cast and board copied), placed first in the list as the
// newest; its id, or null for a film that is not there.
export function duplicateFilm(id, title) {
  const film = workspace.films.find((each) => String(each.storyboard_id) === String(id));
  if (!film) return null;
  workspace.copies = (workspace.copies ?? 0) + 1;
  const copy = structuredClone(film);
  copy.storyboard_id = `${film.storyboard_id}-copy-${workspace.copies}`;
  copy.title = typeof title === 'string' && title.trim() !== '' ? title : `${film.title} (copy)`;
  copy.updated_at = new Date().toISOString();
  workspace.films.unshift(copy);
  return copy.storyboard_id;
}

// A film that a director makes from a brief ("create_storychat_project"): placed first as the newest, with the
// brief's length, format and language and no script until its director has answered.
export function addDirectedFilm({ storyboard_id, title, aspect_ratio, language, target_duration }) {
  const film = normalisedFilm({ storyboard_id, title, aspect_ratio, language, updated_at: new Date().toISOString() }, 0);
  if (Number.isInteger(target_duration)) film.target_duration = target_duration;
  film.directed = true;
  workspace.films.unshift(film);
  return film;
}

// The script a director writes for a new film on its first answer: three short scenes with their prompts (once).
export function writeDirectedScript(id) {
  const film = workspace.films.find((each) => String(each.storyboard_id) === String(id));
  if (!film || film.scenes.length > 0) return;
  const beats = [
    ['A wide shot opens on the place where it all happens.', 'Slow push in.'],
    ['The main character arrives and looks around.', 'Handheld follow.'],
    ['The closing image lingers as the light fades.', 'Slow pull back.'],
  ];
  const each = Number.isInteger(film.target_duration) ? Math.max(1, Math.round(film.target_duration / beats.length)) : 5;
  film.scenes = beats.map(([image_prompt, video_prompt], index) => ({
    uid: `${film.storyboard_id}-scene-${index + 1}`,
    pos: index,
    duration: each,
    image_status: 'pending',
    video_status: 'pending',
    audio_status: 'pending',
    image_prompt,
    video_prompt,
    scene_text: image_prompt,
    in_frame: [],
    speakers: [],
    dialogue: [],
  }));
  film.updated_at = new Date().toISOString();
}

// The seed names the base its media are served under (a scheme and host).
export function setSeedMediaBase(base) {
  workspace.mediaBase = base;
}

// That base, or null before a seed.
export function seededMediaBase() {
  return workspace.mediaBase;
}

// The seed's pictures a director's film draws its frames from, in turn; its clip is the seed's short film with sound.
const DIRECTED_FRAMES = ['scene-1.png', 'scene-2.png', 'scene-3.png', 'scene-4.png'];
const DIRECTED_CLIP = 'scene-4.mp4';
// The folder of the seed's media in a film's shape (media-fixtures.sh makes both): a landscape film's are the seed's own.
const SHAPED_MEDIA = { '9:16': '9x16/', '1:1': '1x1/' };

// What a finished render of a scene of a director's new film puts on it: a seed picture for its frame, the seed's
// clip (one address per scene) for its video, both in the film's own shape; nothing for the seeded films, whose
// media the tests set themselves.
export function directedSceneMedia(storyboardID, uid, kind) {
  const film = workspace.films.find((each) => String(each.storyboard_id) === String(storyboardID));
  const index = film?.directed ? film.scenes.findIndex((scene) => String(scene.uid) === String(uid)) : -1;
  if (index < 0) return undefined;
  const shape = SHAPED_MEDIA[film.aspect_ratio] ?? '';
  const media = (file) => `${workspace.mediaBase ?? 'https://media.vemaris.com'}/media/seed/${shape}${file}`;
  if (kind === 'image') return { image_url: media(DIRECTED_FRAMES[index % DIRECTED_FRAMES.length]) };
  if (kind === 'video') return { video_url: `${media(DIRECTED_CLIP)}?scene=${encodeURIComponent(uid)}` };
  return undefined;
}

export function findFilm(id) {
  const film = workspace.films.find((each) => String(each.storyboard_id) === String(id));
  if (film) advanceWriting(film);
  return film;
}

const WRITTEN_CAST = [
  { uid: 'char-written-iris', name: 'Iris', description: 'A night-shift radio host with a soft voice.' },
  { uid: 'char-written-jon', name: 'Jon', description: '' },
];

// A scene the stand-in's writer produced (the nth, from 0).
function writtenScene(film, index) {
  const speaker = WRITTEN_CAST[index % WRITTEN_CAST.length].name;
  return {
    uid: `${film.storyboard_id}-written-${index + 1}`,
    pos: index,
    duration: 5 + index,
    image_status: 'pending',
    video_status: 'pending',
    audio_status: 'pending',
    image_prompt: `Scene ${index + 1} of ${film.title}: the studio lights come up one by one.`,
    video_prompt: 'Slow pan across the desk.',
    in_frame: [speaker],
    speakers: [speaker],
    dialogue: [{ speaker, text: `Line ${index + 1}, spoken softly.` }],
  };
}

// Brings a film whose script is being written up to now: the scenes due by now, then "ready" (or "failed") one
// interval after the last scene, so that the reads of one load that says "ready" all find every scene.
function advanceWriting(film) {
  const writing = film.writing;
  if (!writing) return;
  const due = Math.floor((Date.now() - writing.startedAt) / writing.everyMs);
  if (writing.fail) {
    if (due >= 1) {
      film.status = 'failed';
      if (typeof writing.error === 'string') film.script_error = writing.error;
      delete film.writing;
    }
    return;
  }
  if (due >= 1 && film.characters.length === 0) film.characters = WRITTEN_CAST.map((character) => ({ ...character }));
  while (film.scenes.length < Math.min(due, writing.scenes)) film.scenes.push(writtenScene(film, film.scenes.length));
  if (due > writing.scenes) {
    film.status = 'ready';
    delete film.writing;
  }
  film.updated_at = new Date().toISOString();
}

// New faults; the calls held by the old ones' gatherings go on.
function replaceFaults(faults) {
  for (const gathering of Object.values(workspace.gatherings ?? {})) {
    for (const release of gathering.waiting.splice(0)) release();
  }
  workspace.faults = faults;
  workspace.gatherings = {};
}

// Holds a call of a tool whose fault gathers `count` calls until the last of them has come; later calls go on.
function gathered(name, count) {
  const gathering = (workspace.gatherings[name] ??= { arrived: 0, waiting: [] });
  gathering.arrived += 1;
  if (gathering.arrived >= count) {
    for (const release of gathering.waiting.splice(0)) release();
    return Promise.resolve();
  }
  return new Promise((resolve) => {
    gathering.waiting.push(resolve);
    setTimeout(resolve, GATHER_BOUND_MS).unref();
  });
}

// Runs a tool with its seeded gathering, delay and error, if any, and loses its next `lostReplies` replies after the
// call has done its work.
function withFaults(name, handler) {
  return async (args) => {
    // Calls of the tool under way at once, and the most seen since the reset.
    workspace.running[name] = (workspace.running[name] ?? 0) + 1;
    workspace.mostRunning[name] = Math.max(workspace.mostRunning[name] ?? 0, workspace.running[name]);
    try {
      const fault = workspace.faults[name];
      if (Number.isInteger(fault?.gather) && fault.gather > 1) await gathered(name, fault.gather);
      if (fault?.delayMs) await sleep(fault.delayMs);
      if (fault?.error) return errorResult(fault.error.code ?? 'INTERNAL', fault.error.detail ?? 'Failed.');
      const result = await handler(args ?? {});
      // A lost reply: the call did its work, but the caller hears only a failure (counted down per call).
      if (Number.isInteger(fault?.lostReplies) && fault.lostReplies > 0) {
        fault.lostReplies -= 1;
        return errorResult('CONNECTION_LOST', 'The connection was lost before the reply arrived.');
      }
      return result;
    } finally {
      workspace.running[name] -= 1;
    }
  };
}

export function register(server, { state }) {
  if (!state.storyboardResetHooked) {
    state.storyboardResetHooked = true;
    state.onReset(resetWorkspace);
  }

  server.registerTool(
    'list_films',
    {
      description: 'Lists the films of the workspace, newest first, a page at a time.',
      inputSchema: { limit: z.number().int().min(1).max(100).optional(), offset: z.number().int().min(0).optional() },
    },
    withFaults('list_films', async ({ limit = PAGE_LIMIT, offset = 0 }) => {
      workspace.films.forEach(advanceWriting);
      const page = workspace.films.slice(offset, offset + limit).map(filmEntry);
      const answer = { films: page };
      if (offset + limit < workspace.films.length) answer.next_offset = offset + limit;
      return text(answer);
    }),
  );

  server.registerTool(
    'read_scenes',
    {
      description: "Reads a film's scenes: in brief a page at a time, or one scene in full.",
      inputSchema: {
        storyboard_id: z.string(),
        detail: z.enum(['brief', 'full']).optional(),
        limit: z.number().int().min(1).max(100).optional(),
        offset: z.number().int().min(0).optional(),
        scene: z.object({ uid: z.string() }).optional(),
      },
    },
    withFaults('read_scenes', async ({ storyboard_id, detail = 'brief', limit = 60, offset = 0, scene }) => {
      const film = findFilm(storyboard_id);
      if (!film) return errorResult('NOT_FOUND', 'No such film.');
      if (!SUPPORTED_MODES.has(film.output_mode)) {
        return errorResult('UNSUPPORTED_MODE', `This film cannot be opened here (output_mode=${film.output_mode}).`);
      }
      if (detail === 'full') {
        const found = film.scenes.find((candidate) => candidate.uid === scene?.uid);
        if (!found) return errorResult('NOT_FOUND', 'No such scene.');
        if (workspace.detailNoAgent) return errorResult('NO_AGENT', NO_AGENT_DETAIL);
        return text({ scene: fullScene(film, found) });
      }
      const answer = { scenes: film.scenes.slice(offset, offset + limit).map(briefScene), total: film.scenes.length };
      // A film marked endless always points further, and counts more scenes than it has, as a faulty server would.
      if (film.endless) {
        answer.next_offset = offset + limit;
        answer.total = offset + limit + 1;
      } else if (offset + limit < film.scenes.length) answer.next_offset = offset + limit;
      return text(answer);
    }),
  );

  server.registerTool(
    'film_status',
    {
      description: "A film's status and counts.",
      inputSchema: { storyboard_id: z.string(), include: z.array(z.string()).optional() },
    },
    withFaults('film_status', async ({ storyboard_id, include }) => {
      const film = findFilm(storyboard_id);
      if (!film) return errorResult('NOT_FOUND', 'No such film.');
      const answer = {
        storyboard_id: film.storyboard_id,
        status: film.status,
        title: film.title,
        counts: { scenes: film.scenes.length, characters: film.characters.length, with_video: film.scenes.filter((each) => each.video_url).length },
        // The film's length: its scenes' seconds added up.
        total_duration: film.scenes.reduce((sum, scene) => sum + (typeof scene.duration === 'number' ? scene.duration : 0), 0),
        ...filmAgentStatus(film.storyboard_id),
      };
      if (film.final_video_url !== undefined) answer.final_video_url = film.final_video_url;
      // Why scenes failed, as the service explains a refused frame or clip: one entry per scene that still fails.
      const failures = film.scenes
        .filter((each) => typeof each.failure_reason === 'string'
          && (each.image_status === 'failed' || each.video_status === 'failed'))
        .map((each) => ({ uid: each.uid, error: each.failure_reason }));
      if (failures.length > 0) answer.failures = failures;
      // The settings are the expensive part: only sent when asked for.
      // The film's format stands among them, as the service's status gives it.
      if (Array.isArray(include) && include.includes('settings')) {
        answer.settings = film.settings !== null && typeof film.settings === 'object' && !Array.isArray(film.settings)
          && film.aspect_ratio !== undefined && film.settings.aspect_ratio === undefined
          ? { aspect_ratio: film.aspect_ratio, ...film.settings }
          : film.settings;
      }
      return text(answer);
    }),
  );

  server.registerTool(
    'read_characters',
    {
      description: "A film's cast, or one character in full.",
      inputSchema: { storyboard_id: z.string(), detail: z.string().optional(), character: z.any().optional() },
    },
    withFaults('read_characters', async ({ storyboard_id, detail, character }) => {
      const film = findFilm(storyboard_id);
      if (!film) return errorResult('NOT_FOUND', 'No such film.');
      if (detail === 'full') {
        const found = film.characters.find((each) => String(each.uid) === String(character?.uid));
        if (!found) return errorResult('NOT_FOUND', 'No such character.');
        return text({ character: found });
      }
      return text({ characters: film.characters.map(listedCharacter) });
    }),
  );

  server.registerTool(
    'read_reference_board',
    {
      description: "A film's reference board, a page of cards at a time.",
      inputSchema: {
        storyboard_id: z.string(),
        limit: z.number().int().min(1).max(100).optional(),
        offset: z.number().int().min(0).optional(),
      },
    },
    withFaults('read_reference_board', async ({ storyboard_id, limit = BOARD_PAGE_LIMIT, offset = 0 }) => {
      const film = findFilm(storyboard_id);
      if (!film) return errorResult('NOT_FOUND', 'No such film.');
      const board = film.board;
      revealDrawnPictures(film);
      const answer = {
        cards: board.cards.slice(offset, offset + limit),
        // The proposed slots come with the first page only.
        slots: offset === 0 ? board.slots : [],
        total_slots: board.slots.length,
        analyzing: board.analyzing,
      };
      if (offset + limit < board.cards.length) answer.next_offset = offset + limit;
      return text(answer);
    }),
  );

  server.registerTool(
    'create_film',
    {
      description: 'Creates a film; the same op_id always names the same film. A priced creation is quoted first; with confirm false a creation is only priced.',
      inputSchema: {
        op_id: z.string(),
        confirm: z.boolean().optional(),
        expected_cost: z.number().optional(),
        title: z.string().optional(),
        // The languages new films are offered in (clients list them as a film's language choices).
        language: z.enum(FILM_LANGUAGES).optional(),
        style: z.any().optional(),
        duration: z.number().optional(),
        output_mode: z.string().optional(),
      },
      // Wizard fields this stand-in does not know pass through unread.
    },
    withFaults('create_film', async (args) => {
      const { op_id, title, output_mode, confirm, expected_cost } = args;
      const known = workspace.createdByOperation.get(op_id);
      if (known !== undefined) return text({ storyboard_id: known, writing_started: false });
      // A confirmed creation refused under an op_id is answered with the same refusal whenever that op_id comes again.
      const refused = workspace.refusedByOperation.get(op_id);
      if (refused !== undefined && confirm === true) return errorResult(refused.code, refused.detail);
      const cost = workspace.createCost;
      // Asked for its price ("confirm": false), a free creation names none and makes nothing.
      if (cost === null && confirm === false) return text({ confirm_required: false, op_id });
      if (cost !== null) {
        if (confirm !== true) return text({ confirm_required: true, cost_credits: cost, op_id });
        if (typeof expected_cost !== 'number' || expected_cost < cost) {
          return errorResult('PRICE_CHANGED', `The creation costs ${cost} credits.`);
        }
        if (balanceCredits() < cost) {
          const refusal = { code: 'INSUFFICIENT_CREDITS', detail: 'Not enough credits.' };
          if (op_id !== undefined) workspace.refusedByOperation.set(op_id, refusal);
          return errorResult(refusal.code, refusal.detail);
        }
      }
      const id = workspace.nextId++;
      workspace.createdByOperation.set(op_id, id);
      workspace.creations.push(args);
      if (cost !== null) {
        workspace.creationCharges.push({ op_id, charged: cost });
        spendCredits(cost);
      }
      const film = normalisedFilm({ storyboard_id: String(id), title: title ?? 'Untitled', output_mode: output_mode ?? 'video' }, 0);
      const writing = workspace.scriptWriting;
      if (writing !== null) {
        film.status = 'writing';
        film.writing = { ...writing, startedAt: Date.now() };
      }
      workspace.films.unshift(film);
      // The id comes back as a number, as the service sends it.
      return text({ storyboard_id: id, writing_started: writing !== null });
    }),
  );

  server.registerTool(
    'set_project_settings',
    {
      description: "Changes a film's title and settings (any other member is a setting film_status shows).",
      inputSchema: z
        .object({ storyboard_id: z.string(), op_id: z.string().optional(), title: z.string().optional() })
        .passthrough(),
    },
    withFaults('set_project_settings', async ({ storyboard_id, op_id: ignored, title, clamp_durations: clamp, ...settings }) => {
      const film = findFilm(storyboard_id);
      if (!film) return errorResult('NOT_FOUND', 'No such film.');
      if (title !== undefined) {
        if (title.trim() === '') return errorResult('INVALID_TITLE', 'A film needs a title.');
        film.title = title;
      }
      // A new engine whose lengths leave scenes out is refused unless the scenes may be shortened to fit.
      if (typeof settings.engine === 'string') {
        const outside = scenesOutsideEngine(film, settings.engine);
        if (outside) {
          if (clamp !== true) {
            const { scenes, range, label } = outside;
            return errorResult('DURATION_OUT_OF_RANGE',
              `${scenes.length} scene(s) sit outside the ${range[0]}..${range[1]} s range of ${label}. ` +
              'Send clamp_durations to fit them.');
          }
          for (const scene of outside.scenes) {
            scene.duration = Math.min(Math.max(sceneDuration(scene), outside.range[0]), outside.range[1]);
          }
        }
      }
      // The engine's own settings live in its engine_settings object.
      const engineSettings = {};
      for (const key of ENGINE_SETTING_KEYS) {
        if (key in settings) {
          engineSettings[key] = settings[key];
          delete settings[key];
        }
      }
      if (Object.keys(engineSettings).length > 0) {
        if (film.settings === null || typeof film.settings !== 'object' || Array.isArray(film.settings)) film.settings = {};
        const current = film.settings.engine_settings;
        film.settings.engine_settings = {
          ...(current !== null && typeof current === 'object' && !Array.isArray(current) ? current : {}),
          ...engineSettings,
        };
        workspace.settingWrites.push({ storyboard_id: film.storyboard_id, via: 'set_project_settings', settings: engineSettings });
        film.updated_at = new Date().toISOString();
      }
      if (writeSettings(film, settings, 'set_project_settings')) film.updated_at = new Date().toISOString();
      return text({ ok: true, storyboard_id: film.storyboard_id });
    }),
  );

  server.registerTool(
    'list_styles',
    { description: 'The visual styles a new film may use.', inputSchema: {} },
    withFaults('list_styles', async () => text({ styles: workspace.styles })),
  );

  server.registerTool(
    'list_script_models',
    { description: 'The script-writing models and their typical prices.', inputSchema: {} },
    withFaults('list_script_models', async () => text({ models: workspace.scriptModels })),
  );
}

// Replaces the workspace's films with these (fields default as in normalisedFilm).
export function replaceFilms(films) {
  workspace.films = films.map(normalisedFilm);
}

// Replaces the visual styles list_styles answers with (objects as the service sends them: name, slug or id, label,
// thumbnail_url, video_url).
export function replaceStyles(styles) {
  workspace.styles = styles.map((style) => ({ ...style }));
}

// POST /__storyboard (loopback only): {"films": [...]} replaces the films (fields default as in normalisedFilm; a
// film may name its "final_video_url", or script an export with "export_steps" [{export_step, export_current,
// export_total, stitch_error}, ...] and "export_final_video_url": it is "exporting" until a read of its
// project_settings after the last step),
// {"faults": {tool: {error: {code, detail}, delayMs, gather, lostReplies}}} replaces the faults; {"styles": [...]} replaces the
// styles list_styles answers with; {"detailNoAgent": bool} makes a scene's full read fail as for a film without a
// director; {"createCost": n} makes create_film ask to confirm n credits first ({"createCost": null}: free again);
// {"scriptWriting": {"scenes": n, "everyMs": ms, "fail": bool, "error": text}} makes create_film leave new films
// being written, one scene every ms, or failing with that reason ({"scriptWriting": null}: ready at once);
// {"referencePictureReads": n} keeps a drawn reference's picture off the board for n board reads after its turn;
// {"suggestedSlots": [...]} the proposals a completed suggest_references adds ([] for none) and
// {"suggestionReads": n} the board reads before they show;
// {"filmScenes": {<storyboard_id>: n}} grows a film to n scenes (the writer's scenes added) or cuts it to n;
// {"filmSlots": {<storyboard_id>: [...]}} replaces the proposals of a film's reference board;
// {"filmSettings": {<storyboard_id>: {...}}} sets those members of a film's settings (as film_status shows them);
// {"firstFrameEngine": {"label", "min_duration", "max_duration"}} lists the engine that shoots from first frames
// ("grok") among every film's engines, with that label and length range (a switch to it is refused for scenes outside
// the range, as for any engine), and {"firstFrameEngine": null} takes it off their lists;
// {"filmCharacters": {<storyboard_id>: {<character uid>: {...}}}} sets those members of a film's characters (a long
// "appearance_prompt" is then listed shortened, whole only in a full read);
// {"filmFinalVideo": {<storyboard_id>: <https address> | null}} gives a film its assembled film (null: none);
// {"filmListing": {<storyboard_id>: true | null}} lists a film with its clip count and its first scene picture as
// poster (true), or without them (null);
// {"filmNarration": {<storyboard_id>: {<narration metadata>..., "scenes": {<index>: {narration_url, ...}}}}} sets
// members of a film's narration metadata and of its scenes' takes;
// {"narrationTrack": {"reads": n, "error": text | null}} makes a narration "track" action stitch for n reads of the
// film's project_settings ("narration_track_building" meanwhile) and then name the track, or fail with that error
// ({"narrationTrack": null}: the track at once);
// GET /__storyboard shows the state, every settings write and every creation that made a film.
export function storyboardRoutes() {
  return featureControlRoute('/__storyboard', {
    show: () => ({
      films: workspace.films,
      styles: workspace.styles,
      faults: workspace.faults,
      detailNoAgent: workspace.detailNoAgent,
      mostRunning: workspace.mostRunning,
      settingWrites: workspace.settingWrites,
      creations: workspace.creations,
      createCost: workspace.createCost,
      creationCharges: workspace.creationCharges,
      scriptWriting: workspace.scriptWriting,
      referencePictureReads: workspace.referencePictureReads,
      narrationTrack: workspace.narrationTrack,
      suggestedSlots: workspace.suggestedSlots,
      suggestionReads: workspace.suggestionReads,
    }),
    apply: (body) => {
      if (body.films !== undefined) {
        if (!Array.isArray(body.films)) throw new SteeringRefusal('films must be an array');
        replaceFilms(body.films);
      }
      if (body.faults !== undefined) replaceFaults(body.faults ?? {});
      if (body.filmListing !== undefined) {
        const listing = body.filmListing;
        if (listing === null || typeof listing !== 'object' || Array.isArray(listing)) {
          throw new SteeringRefusal('filmListing must be an object');
        }
        for (const [id, listed] of Object.entries(listing)) {
          const film = workspace.films.find((each) => each.storyboard_id === id);
          if (!film) throw new SteeringRefusal(`no film ${id}`);
          film.with_video = listed === true ? film.scenes.filter((scene) => scene.video_url).length : undefined;
          film.thumbnail_url = listed === true ? film.scenes.find((scene) => scene.image_url)?.image_url : undefined;
        }
      }
      if (body.filmScenes !== undefined) {
        const counts = body.filmScenes;
        if (counts === null || typeof counts !== 'object' || Array.isArray(counts)) {
          throw new SteeringRefusal('filmScenes must map film ids to scene counts');
        }
        for (const [id, count] of Object.entries(counts)) {
          const film = findFilm(id);
          if (!film) throw new SteeringRefusal(`no film ${id}`);
          if (!Number.isInteger(count) || count < 1 || count > 1000) {
            throw new SteeringRefusal('filmScenes takes whole counts from 1 to 1000');
          }
          // New scenes are written as the stand-in's writer writes them; a count below the film's cuts it short.
          while (film.scenes.length < count) film.scenes.push(writtenScene(film, film.scenes.length));
          film.scenes.length = count;
          film.updated_at = new Date().toISOString();
        }
      }
      if (body.filmSlots !== undefined) {
        const boards = body.filmSlots;
        if (boards === null || typeof boards !== 'object' || Array.isArray(boards))
          throw new SteeringRefusal('filmSlots must map film ids to lists of slots');
        for (const [id, list] of Object.entries(boards)) {
          const film = findFilm(id);
          if (!film) throw new SteeringRefusal(`no film ${id}`);
          if (!Array.isArray(list) || !list.every((slot) => slot && typeof slot === 'object'))
            throw new SteeringRefusal('filmSlots must map film ids to lists of slots');
          film.board.slots = list.map((slot) => ({ ...slot }));
          film.pendingSlots = [];
        }
      }
      if (body.filmSettings !== undefined) {
        const patches = body.filmSettings;
        if (patches === null || typeof patches !== 'object' || Array.isArray(patches))
          throw new SteeringRefusal('filmSettings must map film ids to settings objects');
        for (const [id, patch] of Object.entries(patches)) {
          const film = findFilm(id);
          if (!film) throw new SteeringRefusal(`no film ${id}`);
          if (patch === null || typeof patch !== 'object' || Array.isArray(patch))
            throw new SteeringRefusal('filmSettings must map film ids to settings objects');
          if (film.settings === null || typeof film.settings !== 'object' || Array.isArray(film.settings)) film.settings = {};
          Object.assign(film.settings, patch);
        }
      }
      if (body.firstFrameEngine !== undefined) {
        const engine = body.firstFrameEngine;
        const length = (value) => value === undefined || (Number.isInteger(value) && value >= 1 && value <= 60);
        if (engine !== null && (typeof engine !== 'object' || Array.isArray(engine)
          || (engine.label !== undefined && typeof engine.label !== 'string')
          || !length(engine.min_duration) || !length(engine.max_duration)
          || (engine.min_duration ?? 1) > (engine.max_duration ?? 60))) {
          throw new SteeringRefusal('firstFrameEngine takes {label, min_duration, max_duration} (whole seconds 1..60) or null');
        }
        for (const film of workspace.films) {
          if (film.settings === null || typeof film.settings !== 'object' || Array.isArray(film.settings)) film.settings = {};
          const listed = Array.isArray(film.settings.video_providers) ? film.settings.video_providers : [];
          const others = listed.filter((entry) => entry?.value !== FIRST_FRAME_ENGINE);
          if (engine !== null) {
            const entry = { value: FIRST_FRAME_ENGINE, label: engine.label ?? 'Grok', resolutions: ['720p'] };
            if (engine.min_duration !== undefined) entry.min_duration = engine.min_duration;
            if (engine.max_duration !== undefined) entry.max_duration = engine.max_duration;
            others.push(entry);
          }
          film.settings.video_providers = others;
        }
      }
      if (body.filmFinalVideo !== undefined) {
        const finals = body.filmFinalVideo;
        const refusal = 'filmFinalVideo must map film ids to https addresses or null';
        if (finals === null || typeof finals !== 'object' || Array.isArray(finals)) throw new SteeringRefusal(refusal);
        for (const [id, address] of Object.entries(finals)) {
          const film = findFilm(id);
          if (!film) throw new SteeringRefusal(`no film ${id}`);
          if (address !== null && (typeof address !== 'string' || !address.startsWith('https://'))) throw new SteeringRefusal(refusal);
          film.final_video_url = address ?? undefined;
        }
      }
      if (body.filmCharacters !== undefined) {
        const casts = body.filmCharacters;
        const refusal = 'filmCharacters must map film ids to objects of character patches by uid';
        if (casts === null || typeof casts !== 'object' || Array.isArray(casts)) throw new SteeringRefusal(refusal);
        for (const [id, patches] of Object.entries(casts)) {
          const film = findFilm(id);
          if (!film) throw new SteeringRefusal(`no film ${id}`);
          if (patches === null || typeof patches !== 'object' || Array.isArray(patches)) throw new SteeringRefusal(refusal);
          for (const [uid, patch] of Object.entries(patches)) {
            const character = film.characters.find((each) => String(each.uid) === uid);
            if (!character) throw new SteeringRefusal(`no character ${uid} in film ${id}`);
            if (patch === null || typeof patch !== 'object' || Array.isArray(patch)) throw new SteeringRefusal(refusal);
            Object.assign(character, patch);
          }
        }
      }
      if (body.filmNarration !== undefined) {
        const patches = body.filmNarration;
        if (patches === null || typeof patches !== 'object' || Array.isArray(patches))
          throw new SteeringRefusal('filmNarration must map film ids to narration objects');
        for (const [id, patch] of Object.entries(patches)) {
          const film = findFilm(id);
          if (!film) throw new SteeringRefusal(`no film ${id}`);
          if (patch === null || typeof patch !== 'object' || Array.isArray(patch))
            throw new SteeringRefusal('filmNarration must map film ids to narration objects');
          const { scenes: takes, ...metadata } = patch;
          if (film.narration === null || typeof film.narration !== 'object') film.narration = {};
          Object.assign(film.narration, metadata);
          for (const [index, fields] of Object.entries(takes ?? {})) {
            const scene = film.scenes[Number(index)];
            if (!scene || fields === null || typeof fields !== 'object') throw new SteeringRefusal(`no scene ${index} in ${id}`);
            Object.assign(scene, fields);
          }
        }
      }
      if (body.createCost !== undefined) {
        const cost = body.createCost;
        if (cost !== null && (typeof cost !== 'number' || !Number.isFinite(cost) || cost < 0)) {
          throw new SteeringRefusal('createCost must be a number of credits or null');
        }
        workspace.createCost = cost;
      }
      if (body.scriptWriting !== undefined) {
        const writing = body.scriptWriting;
        if (writing !== null) {
          const whole = (value) => Number.isInteger(value) && value >= 1;
          const scenes = writing?.scenes ?? 3;
          const everyMs = writing?.everyMs ?? 500;
          if (typeof writing !== 'object' || !whole(scenes) || !whole(everyMs)
            || (writing.fail !== undefined && typeof writing.fail !== 'boolean')
            || (writing.error !== undefined && typeof writing.error !== 'string')) {
            throw new SteeringRefusal('scriptWriting takes whole scenes ≥ 1, everyMs ≥ 1, fail (bool) and error (text), or null');
          }
          workspace.scriptWriting = { scenes, everyMs, fail: writing.fail === true };
          if (writing.error !== undefined) workspace.scriptWriting.error = writing.error;
        } else workspace.scriptWriting = null;
      }
      if (body.styles !== undefined) {
        if (!Array.isArray(body.styles) || !body.styles.every((style) => style && typeof style === 'object'))
          throw new SteeringRefusal('styles must be an array of objects');
        replaceStyles(body.styles);
      }
      if (body.suggestedSlots !== undefined) {
        if (!Array.isArray(body.suggestedSlots) || !body.suggestedSlots.every((slot) => slot && typeof slot === 'object'))
          throw new SteeringRefusal('suggestedSlots must be an array of slot objects');
        workspace.suggestedSlots = body.suggestedSlots.map((slot) => ({ ...slot }));
      }
      if (body.suggestionReads !== undefined) {
        if (!Number.isInteger(body.suggestionReads) || body.suggestionReads < 0)
          throw new SteeringRefusal('suggestionReads must be a whole number of board reads');
        workspace.suggestionReads = body.suggestionReads;
      }
      if (body.referencePictureReads !== undefined) {
        if (!Number.isInteger(body.referencePictureReads) || body.referencePictureReads < 0)
          throw new SteeringRefusal('referencePictureReads must be a whole number of board reads');
        workspace.referencePictureReads = body.referencePictureReads;
      }
      if (body.narrationTrack !== undefined) {
        const track = body.narrationTrack ?? { reads: 0, error: null };
        const refusal = 'narrationTrack must be {"reads": whole number, "error": text or null} or null';
        if (typeof track !== 'object' || Array.isArray(track)) throw new SteeringRefusal(refusal);
        const reads = track.reads ?? 0;
        const error = track.error ?? null;
        if (!Number.isInteger(reads) || reads < 0 || (error !== null && typeof error !== 'string')) throw new SteeringRefusal(refusal);
        workspace.narrationTrack = { reads, error };
      }
      if (body.detailNoAgent !== undefined) {
        if (typeof body.detailNoAgent !== 'boolean') throw new SteeringRefusal('detailNoAgent must be a boolean');
        workspace.detailNoAgent = body.detailNoAgent;
      }
      return { films: workspace.films.length };
    },
  });
}
