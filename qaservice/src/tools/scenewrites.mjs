// The storyboard's scene writes: insert, edit (one scene or many at once), recast, move and delete scenes of the
// films of storyboard.mjs. Every write is idempotent by op_id (a repeat changes nothing and says so) and numbers the
// film's scenes afresh ("pos"), so a reload shows the new order. Two profiles: "full" publishes every optional field
// and tool, "basic" (a server without the optional tools) leaves out move_scene, set_scene_cast and the optional
// fields, for sessions opened from then on. Steered through /__scene-writes (loopback only); back to defaults on
// /__reset.
//
//   POST /__scene-writes  each member optional: {"profile": "full"|"basic", "failBatch": n (the n-th edit_scenes call
//                         since the reset answers an error; 0 never), "changeBehind": {"storyboard_id", "uid",
//                         "video_url"?: text, "cuts"?: [[start, end]...], "keyframe_as_reference"?: bool} (another
//                         device changes the scene's clip, cuts or keyframe setting now, as the client's next read
//                         will show), "failEditOnce": true (the next
//                         edit_scene call answers an error and changes nothing; the one after goes through),
//                         "failDeleteOnce": true (the same for the next delete_scene call),
//                         "failingCastNames": [name...] (set_scene_cast refuses a call naming any of them and
//                         changes nothing; [] none), "omitted": [tool...] (left out of later sessions' lists)}
//   GET  /__scene-writes  {"profile", "failBatch", "batches", "operations": [op_id...], "failEditOnce", "failDeleteOnce",
//                         "failingCastNames", "castCalls": [{"uid", "mode", "names"}...] (every set_scene_cast),
//                         "edits": [{"storyboard_id", "uid", "patch"}...] (every edit_scene that changed a scene)}
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { findFilm } from './storyboard.mjs';

const writes = {};

function resetWrites() {
  writes.profile = 'full';
  writes.failBatch = 0;
  writes.batches = 0;
  writes.failEditOnce = false;
  writes.failDeleteOnce = false;
  writes.failingCastNames = [];
  writes.castCalls = [];
  writes.edits = [];
  // op_id → the answer it got, for repeats.
  writes.operations = new Map();
  writes.nextScene = 1;
  writes.omitted = [];
}
resetWrites();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

function renumber(film) {
  film.scenes.forEach((scene, index) => {
    scene.pos = index;
  });
  film.updated_at = new Date().toISOString();
}

// Runs a write once per op_id: the film and scene it names are looked up, a repeat answers as the first time did.
function write(handler) {
  return async (args) => {
    if (args.op_id !== undefined && writes.operations.has(args.op_id))
      return text({ ...writes.operations.get(args.op_id), duplicate: true });
    const film = findFilm(args.storyboard_id);
    if (!film) return errorResult('NOT_FOUND', 'No such film.');
    const result = handler(film, args);
    if (result.isError) return result;
    renumber(film);
    if (args.op_id !== undefined) writes.operations.set(args.op_id, result);
    return text(result);
  };
}

function sceneIndex(film, reference) {
  return film.scenes.findIndex((scene) => scene.uid === reference?.uid);
}

function characterName(film, reference) {
  const found = film.characters.find((character) => (character.uid ?? character.id) === reference.uid);
  return found?.name ?? reference.name;
}

const PATCH_KEYS = {
  video_ref_mode: 'ref_mode',
};

function applyPatch(scene, patch) {
  for (const [key, value] of Object.entries(patch ?? {})) scene[PATCH_KEYS[key] ?? key] = value;
}

export const VIDEO_REF_MODES = ['auto', 'first_frame', 'references', 'continuation', 'last_frame'];

const sceneRef = z.object({ uid: z.string() });
const line = z.object({ speaker: z.string(), text: z.string() });

function patchSchema(full) {
  const fields = {
    image_prompt: z.string().optional(),
    video_prompt: z.string().optional(),
    last_frame_prompt: z.string().optional(),
    duration: z.number().optional(),
    dialogue: z.array(line).optional(),
    own_audio: z.boolean().optional(),
    in_film: z.boolean().optional(),
    image_provider: z.string().nullable().optional(),
    video_provider: z.string().nullable().optional(),
    video_resolution: z.string().nullable().optional(),
    asmr: z.boolean().optional(),
    background_music: z.boolean().optional(),
    voice_hints: z.boolean().optional(),
    video_ref_mode: z.string().optional(),
  };
  if (full) {
    // The scene's cinematography, in the film's words or the person's own.
    fields.shot_type = z.string().optional();
    fields.camera_movement = z.string().optional();
    fields.lighting = z.string().optional();
    fields.cuts = z.array(z.array(z.number()).length(2)).optional();
    // The ways a clip may take the scene's pictures, as the scene editor's picker lists them.
    fields.video_ref_mode = z.enum(VIDEO_REF_MODES).optional();
  }
  return z.object(fields);
}

export function register(mcp, { state }) {
  // Tools of this file that writes.omitted names stay out of the sessions opened afterwards.
  const server = { registerTool: (name, ...rest) => (writes.omitted.includes(name) ? undefined : mcp.registerTool(name, ...rest)) };
  if (!state.sceneWritesResetHooked) {
    state.sceneWritesResetHooked = true;
    state.onReset(resetWrites);
  }
  const full = writes.profile === 'full';

  const insertSchema = {
    storyboard_id: z.string(),
    after: z.union([z.literal('start'), sceneRef]),
    image_prompt: z.string().optional(),
    video_prompt: z.string().optional(),
    duration: z.number().optional(),
    op_id: z.string(),
  };
  if (full) {
    insertSchema.characters = z.array(sceneRef).optional();
    insertSchema.dialogue = z.array(line).optional();
    insertSchema.scene_type = z.string().optional();
  }
  server.registerTool(
    'insert_scene',
    { description: 'Adds a scene after another one, or at the start.', inputSchema: insertSchema },
    write((film, { after, image_prompt, video_prompt, duration = 5, characters, dialogue, scene_type }) => {
      const index = after === 'start' ? 0 : sceneIndex(film, after) + 1;
      if (index === 0 && after !== 'start') return errorResult('NOT_FOUND', 'No such scene to follow.');
      const scene = {
        uid: `sc-new-${writes.nextScene++}`,
        image_prompt: image_prompt ?? '',
        video_prompt: video_prompt ?? '',
        duration,
        image_status: 'pending',
        video_status: 'pending',
        dialogue: dialogue ?? [],
        in_frame: (characters ?? []).map((reference) => characterName(film, reference)),
        scene_type: scene_type ?? 'video',
      };
      film.scenes.splice(index, 0, scene);
      return { ok: true, scene: { uid: scene.uid } };
    }),
  );

  server.registerTool(
    'edit_scene',
    {
      description: "Changes the given fields of one scene.",
      inputSchema: { storyboard_id: z.string(), scene: sceneRef, patch: patchSchema(full), op_id: z.string() },
    },
    async (args) => {
      if (writes.failEditOnce && !writes.operations.has(args.op_id)) {
        writes.failEditOnce = false;
        return errorResult('EDIT_FAILED', 'The scene could not be changed right now.');
      }
      return write((film, { scene, patch }) => {
        const index = sceneIndex(film, scene);
        if (index < 0) return errorResult('NOT_FOUND', 'No such scene.');
        applyPatch(film.scenes[index], patch);
        writes.edits.push({ storyboard_id: film.storyboard_id, uid: scene.uid, patch });
        return { ok: true, scene: { uid: scene.uid } };
      })(args);
    },
  );

  server.registerTool(
    'edit_scenes',
    {
      description: 'Changes fields of many scenes at once (50 at most).',
      inputSchema: {
        storyboard_id: z.string(),
        edits: z.array(z.object({ scene: sceneRef, patch: patchSchema(full) })).max(50),
        op_id: z.string(),
      },
    },
    async (args) => {
      writes.batches += 1;
      if (writes.failBatch > 0 && writes.batches === writes.failBatch)
        return errorResult('BATCH_FAILED', `Batch ${writes.batches} was refused.`);
      return write((film, { edits }) => {
        if (edits.some(({ scene }) => sceneIndex(film, scene) < 0)) return errorResult('NOT_FOUND', 'No such scene.');
        for (const { scene, patch } of edits) applyPatch(film.scenes[sceneIndex(film, scene)], patch);
        return { ok: true, edited: edits.length };
      })(args);
    },
  );

  if (full) {
    server.registerTool(
      'set_scene_cast',
      {
        description: "Adds, removes or replaces the characters in a scene's frame.",
        inputSchema: {
          storyboard_id: z.string(),
          scene: sceneRef,
          characters: z.array(z.object({ uid: z.string().optional(), name: z.string().optional() })),
          mode: z.enum(['add', 'remove', 'replace']),
          op_id: z.string(),
        },
      },
      write((film, { scene, characters, mode }) => {
        const index = sceneIndex(film, scene);
        if (index < 0) return errorResult('NOT_FOUND', 'No such scene.');
        const names = characters.map((reference) => characterName(film, reference));
        if (names.some((name) => name === undefined)) return errorResult('NOT_FOUND', 'Unknown character.');
        writes.castCalls.push({ uid: scene.uid, mode, names });
        const refused = names.find((name) => writes.failingCastNames.includes(name));
        if (refused !== undefined) return errorResult('CAST_REFUSED', `${refused} cannot join this scene now.`);
        const target = film.scenes[index];
        const current = target.in_frame ?? [];
        if (mode === 'replace') target.in_frame = names;
        else if (mode === 'add') target.in_frame = [...current, ...names.filter((name) => !current.includes(name))];
        else target.in_frame = current.filter((name) => !names.includes(name));
        return { ok: true, in_frame: target.in_frame };
      }),
    );

    server.registerTool(
      'move_scene',
      {
        description: 'Moves a scene to follow another one, or to the start.',
        inputSchema: { storyboard_id: z.string(), scene: sceneRef, after: z.union([z.literal('start'), sceneRef]), op_id: z.string() },
      },
      write((film, { scene, after }) => {
        const from = sceneIndex(film, scene);
        if (from < 0 || (after !== 'start' && sceneIndex(film, after) < 0)) return errorResult('NOT_FOUND', 'No such scene.');
        const [moved] = film.scenes.splice(from, 1);
        const to = after === 'start' ? 0 : sceneIndex(film, after) + 1;
        film.scenes.splice(to, 0, moved);
        return { ok: true, order: film.scenes.map((each) => each.uid) };
      }),
    );
  }

  server.registerTool(
    'delete_scene',
    {
      description: 'Removes a scene; confirm must be true.',
      inputSchema: { storyboard_id: z.string(), scene: sceneRef, confirm: z.boolean().optional(), op_id: z.string() },
    },
    async (args) => {
      if (writes.failDeleteOnce && !writes.operations.has(args.op_id)) {
        writes.failDeleteOnce = false;
        return errorResult('DELETE_FAILED', 'The scene could not be removed right now.');
      }
      return write((film, { scene, confirm }) => {
        if (confirm !== true) return errorResult('CONFIRM_REQUIRED', 'Removing a scene needs confirm: true.');
        const index = sceneIndex(film, scene);
        if (index < 0) return errorResult('NOT_FOUND', 'No such scene.');
        film.scenes.splice(index, 1);
        return { ok: true, removed: scene.uid };
      })(args);
    },
  );
}

// A change of a scene's clip, cuts, keyframe switch, clip status or narration source that reaches the film without any client asking (another device's edit).
function changeBehind(change) {
  if (change === null || typeof change !== 'object') throw new SteeringRefusal('changeBehind is an object');
  const film = findFilm(change.storyboard_id);
  const scene = film?.scenes.find((each) => each.uid === change.uid);
  if (!scene) throw new SteeringRefusal('changeBehind names no scene of a film');
  const { video_url: videoURL, cuts } = change;
  if (videoURL !== undefined && typeof videoURL !== 'string') throw new SteeringRefusal('video_url is a text');
  const isCut = (cut) => Array.isArray(cut) && cut.length === 2 && cut.every((bound) => Number.isFinite(bound));
  if (cuts !== undefined && !(Array.isArray(cuts) && cuts.every(isCut)))
    throw new SteeringRefusal('cuts is a list of [start, end] pairs');
  const keyframe = change.keyframe_as_reference;
  if (keyframe !== undefined && typeof keyframe !== 'boolean') throw new SteeringRefusal('keyframe_as_reference is a Boolean');
  if (videoURL !== undefined) Object.assign(scene, { video_url: videoURL, video_status: 'ready', has_video: true });
  if (cuts !== undefined) scene.cuts = cuts;
  if (keyframe !== undefined) scene.keyframe_as_reference = keyframe;
  const status = change.video_status;
  if (status !== undefined && typeof status !== 'string') throw new SteeringRefusal('video_status is a text');
  if (status !== undefined) scene.video_status = status;
  const source = change.narration_source;
  if (source !== undefined && typeof source !== 'string') throw new SteeringRefusal('narration_source is a text');
  if (source !== undefined) scene.narration_source = source;
  film.updated_at = new Date().toISOString();
}

export function sceneWriteRoutes() {
  return featureControlRoute('/__scene-writes', {
    show: () => ({
      profile: writes.profile,
      failBatch: writes.failBatch,
      batches: writes.batches,
      operations: [...writes.operations.keys()],
      failEditOnce: writes.failEditOnce,
      failDeleteOnce: writes.failDeleteOnce,
      failingCastNames: writes.failingCastNames,
      castCalls: writes.castCalls,
      edits: writes.edits,
      omitted: writes.omitted,
    }),
    apply: (body) => {
      if (body.profile !== undefined) {
        if (body.profile !== 'full' && body.profile !== 'basic') throw new SteeringRefusal('profile is "full" or "basic"');
        writes.profile = body.profile;
      }
      if (body.failBatch !== undefined) {
        if (!Number.isInteger(body.failBatch) || body.failBatch < 0) throw new SteeringRefusal('failBatch is a count');
        writes.failBatch = body.failBatch;
      }
      if (body.changeBehind !== undefined) changeBehind(body.changeBehind);
      if (body.omitted !== undefined) {
        if (!Array.isArray(body.omitted) || !body.omitted.every((name) => typeof name === 'string'))
          throw new SteeringRefusal('omitted is a list of tool names');
        writes.omitted = [...body.omitted];
      }
      if (body.failEditOnce !== undefined) {
        if (typeof body.failEditOnce !== 'boolean') throw new SteeringRefusal('failEditOnce is a flag');
        writes.failEditOnce = body.failEditOnce;
      }
      if (body.failDeleteOnce !== undefined) {
        if (typeof body.failDeleteOnce !== 'boolean') throw new SteeringRefusal('failDeleteOnce is a flag');
        writes.failDeleteOnce = body.failDeleteOnce;
      }
      if (body.failingCastNames !== undefined) {
        if (!Array.isArray(body.failingCastNames) || !body.failingCastNames.every((name) => typeof name === 'string')) {
          throw new SteeringRefusal('failingCastNames is a list of names');
        }
        writes.failingCastNames = [...body.failingCastNames];
      }
    },
  });
}
