// The storyboard's cast, reference board and scene references: writes that change the seeded films (so that a
// reload shows them), each op_id applied once (a repeat answers as the first time without changing anything again),
// the reference library search and read_scene_references for one scene or many (answering at most a set number of
// scenes a call and listing the rest as remaining), fill_reference_slot, which takes only pictures of the service's
// own media storage, and attach_scene_media, which saves an uploaded or generated file into a scene. A per-tool delay
// lets tests see calls under way; the most calls of a tool in flight at once is recorded; "omitted" leaves tools out
// of later sessions' lists. Steered through POST /__storyboard-editing; back to defaults on /__reset.
import { setTimeout as sleep } from 'node:timers/promises';

import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { findFilm } from './storyboard.mjs';
import { loseReplyIfArmed, noteBoardPicture } from './storychatsession.mjs';

const editing = {};

// The values update_board_reference's schema lists, in the service's own order (not the client's fallback order).
export const BOARD_ASSET_TYPES = ['location', 'place', 'prop', 'vehicle', 'character', 'style_reference', 'general'];
export const BOARD_PURPOSES = ['primary_environment', 'set_detail', 'continuity_only', 'style_only'];

function resetEditing() {
  // op_id → the answer its write gave.
  editing.applied = new Map();
  editing.nextCharacter = 1;
  editing.nextReference = 1;
  // tool → milliseconds each call waits.
  editing.delays = {};
  // tool → { now, most }: calls under way.
  editing.inFlight = {};
  // Scenes answered per read_scene_references call for many scenes (the rest come back as remaining).
  editing.scenesPerAnswer = 1000;
  // Whether update_board_reference's schema lists its asset types and purposes (BOARD_ASSET_TYPES, BOARD_PURPOSES).
  editing.boardEnums = true;
  // Tools of this file left out of tools/list for the sessions opened afterwards (a service without them).
  editing.omitted = [];
  // tool → how many of its next calls are refused (INTERNAL) before doing anything; counts down.
  editing.refused = {};
  // The reference library list_references searches.
  editing.library = [
    { id: 'lib-1', title: 'Harbour at dusk', asset_type: 'place', image_url: 'https://cdn.vemaris.com/lib/harbour.jpg' },
    { id: 'lib-2', title: 'Brass lantern', asset_type: 'prop', image_url: 'https://cdn.vemaris.com/lib/lantern.jpg' },
    { id: 'lib-3', title: 'Harbour crane', asset_type: 'prop', image_url: 'https://cdn.vemaris.com/lib/crane.jpg' },
  ];
}
resetEditing();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

// Runs a tool with its delay, counting the calls under way.
function observed(name, handler) {
  return async (args) => {
    const counter = editing.inFlight[name] ?? { now: 0, most: 0 };
    editing.inFlight[name] = counter;
    counter.now += 1;
    counter.most = Math.max(counter.most, counter.now);
    try {
      const delay = editing.delays[name];
      if (delay) await sleep(delay);
      if (editing.refused[name] > 0) {
        editing.refused[name] -= 1;
        return errorResult('INTERNAL', 'The film could not be changed just now.');
      }
      return handler(args ?? {});
    } finally {
      counter.now -= 1;
    }
  };
}

// A write on a film: unknown films are refused, a known op_id answers as before and changes nothing.
function filmWrite(handler) {
  return (args) => {
    const film = findFilm(args.storyboard_id);
    if (!film) return errorResult('NOT_FOUND', 'No such film.');
    if (args.op_id !== undefined && editing.applied.has(args.op_id)) return editing.applied.get(args.op_id);
    const answer = handler(film, args);
    if (args.op_id !== undefined && !answer.isError) editing.applied.set(args.op_id, answer);
    return answer;
  };
}

function findCharacter(film, reference) {
  return film.characters.find((character) => String(character.uid) === String(reference?.uid));
}

function findScene(film, reference) {
  return film.scenes.find((scene) => String(scene.uid) === String(reference?.uid));
}

function findCard(film, imageURL) {
  return film.board.cards.find((card) => card.image_url === imageURL);
}

// The cards a scene uses, from the board, by id.
function sceneCards(film, scene) {
  const ids = Array.isArray(scene.reference_ids) ? scene.reference_ids : [];
  return ids.map((id) => film.board.cards.find((card) => String(card.id) === String(id)) ?? { id });
}

// A scene's list after an "add", "remove" or "replace" of these values; undefined for another mode.
function withMode(list, mode, values) {
  const current = Array.isArray(list) ? list : [];
  if (mode === 'add') return [...current, ...values.filter((value) => !current.includes(value))];
  if (mode === 'remove') return current.filter((value) => !values.includes(value));
  if (mode === 'replace') return [...values];
  return undefined;
}

const anyObject = z.any().optional();

// Whether a picture address is one the service's media storage serves: its uploads, or this stand-in's seeded media.
function servedByOwnMedia(url, state) {
  if (typeof url !== 'string') return false;
  if (url.startsWith('https://media.vemaris.test/')) return true;
  const seeded = state.describe?.()?.seedMediaBase;
  return typeof seeded === 'string' && url.startsWith(`${seeded}/media/`);
}

export function register(server, { state }) {
  if (!state.storyboardEditingResetHooked) {
    state.storyboardEditingResetHooked = true;
    state.onReset(resetEditing);
  }
  const tool = (name, description, inputSchema, handler) => {
    if (!editing.omitted.includes(name)) server.registerTool(name, { description, inputSchema }, observed(name, handler));
  };

  tool(
    'fill_reference_slot',
    "Fills a proposed reference of a film's board with a picture already in the service's media storage.",
    { storyboard_id: z.string(), slot: anyObject, image_url: z.string(), op_id: z.string().optional() },
    filmWrite((film, { slot, image_url }) => {
      // The service reads pictures from its own storage only: a local path or another host's address is refused.
      if (!servedByOwnMedia(image_url, state)) return errorResult('BAD_IMAGE_URL', 'Upload the picture first.');
      const name = slot?.name;
      const prompt = slot?.prompt;
      const index = film.board.slots.findIndex((each) => each.name === name && each.prompt === prompt);
      if (index < 0) return errorResult('NOT_FOUND', 'No such proposed reference.');
      const [filled] = film.board.slots.splice(index, 1);
      const id = `ref-${editing.nextReference++}`;
      film.board.cards.push({ id, title: filled.name, image_url, description: filled.prompt ?? '', asset_type: filled.asset_type ?? 'general' });
      return text({ ok: true, reference_id: id });
    }),
  );

  // The media fields of a scene that each kind of attached file fills.
  const SCENE_MEDIA_FIELDS = {
    image: (url) => ({ image_url: url, image_status: 'ready', has_image: true }),
    video: (url) => ({ video_url: url, video_status: 'ready', has_video: true }),
    audio: (url) => ({ audio_url: url, audio_status: 'ready', has_audio: true }),
  };
  tool(
    'attach_scene_media',
    "Saves a picture, clip or voice track from the service's media storage (an upload or a finished generation) into a scene.",
    {
      storyboard_id: z.string(), scene: anyObject, media_type: z.string(), source_url: z.string(),
      provider_name: z.string().optional(), model_name: z.string().optional(), external_generation_id: z.string().optional(),
      render_packet_id: z.string().optional(), op_id: z.string().optional(),
    },
    filmWrite((film, { scene, media_type, source_url }) => {
      const found = findScene(film, scene);
      if (!found) return errorResult('NOT_FOUND', 'No such scene.');
      const fields = SCENE_MEDIA_FIELDS[media_type];
      if (!fields) return errorResult('INVALID_MEDIA_TYPE', `Unknown media type ${media_type}.`);
      // Read from the service's storage or a finished generation's address: never a local path.
      if (!servedByOwnMedia(source_url, state) && !/^https:\/\//.test(source_url)) return errorResult('BAD_MEDIA_URL', 'Upload the file first.');
      Object.assign(found, fields(source_url));
      return text({ status: 'completed', scene: { uid: found.uid } });
    }),
  );

  tool(
    'add_character',
    'Adds a character to a film.',
    { storyboard_id: z.string(), name: z.string(), description: z.string().optional(), appearance_prompt: z.string().optional(), op_id: z.string() },
    filmWrite((film, { name, description, appearance_prompt }) => {
      const uid = `c-${editing.nextCharacter++}`;
      film.characters.push({ uid, name, description: description ?? '', appearance_prompt: appearance_prompt ?? '', angles: [] });
      return text({ ok: true, character: { uid } });
    }),
  );

  tool(
    'edit_character',
    "Changes a character's fields.",
    { storyboard_id: z.string(), character: anyObject, patch: anyObject, op_id: z.string() },
    filmWrite((film, { character, patch }) => {
      const found = findCharacter(film, character);
      if (!found) return errorResult('NOT_FOUND', 'No such character.');
      if (patch === null || typeof patch !== 'object' || Array.isArray(patch)) return errorResult('INVALID_PATCH', 'The patch must be an object.');
      Object.assign(found, patch);
      return text({ ok: true, character: { uid: found.uid } });
    }),
  );

  tool(
    'set_character_angles',
    "Adds or removes extra views of a character; removing needs confirm.",
    { storyboard_id: z.string(), character: anyObject, image_urls: z.array(z.string()), mode: z.string(), confirm: z.boolean().optional(), op_id: z.string() },
    filmWrite((film, { character, image_urls, mode, confirm }) => {
      const found = findCharacter(film, character);
      if (!found) return errorResult('NOT_FOUND', 'No such character.');
      found.angles = Array.isArray(found.angles) ? found.angles : [];
      if (mode === 'add') {
        for (const url of image_urls) found.angles.push({ url });
      } else if (mode === 'remove') {
        if (confirm !== true) return errorResult('CONFIRM_REQUIRED', 'Removing a view needs confirm.');
        found.angles = found.angles.filter((angle) => !image_urls.includes(angle.url));
      } else {
        return errorResult('INVALID_MODE', `Unknown mode ${mode}.`);
      }
      return text({ ok: true, angles: found.angles.length });
    }),
  );

  tool(
    'remove_character',
    'Removes a character from a film; needs confirm.',
    { storyboard_id: z.string(), character: anyObject, confirm: z.boolean().optional(), op_id: z.string() },
    filmWrite((film, { character, confirm }) => {
      if (confirm !== true) return errorResult('CONFIRM_REQUIRED', 'Removing a character needs confirm.');
      const found = findCharacter(film, character);
      if (!found) return errorResult('NOT_FOUND', 'No such character.');
      film.characters = film.characters.filter((each) => each !== found);
      return text({ ok: true });
    }),
  );

  tool(
    'add_board_reference',
    "Puts a picture on a film's reference board.",
    {
      storyboard_id: z.any().optional(), image_url: z.string().optional(), label: z.string().optional(),
      description: z.string().optional(), asset_type: z.string().optional(), op_id: z.string().optional(),
    },
    async (args) => {
      const refused = noteBoardPicture(args);
      if (refused) return refused;
      // A film the stand-in does not hold (a story-chat session's new film) still gets its picture.
      if (!findFilm(args.storyboard_id)) return text({ reference_id: `ref-${args.op_id ?? 'none'}`, storyboard_id: args.storyboard_id });
      const answer = filmWrite((film, { image_url, label, description, asset_type }) => {
        const id = `ref-${editing.nextReference++}`;
        film.board.cards.push({ id, title: label ?? '', image_url, description: description ?? '', asset_type: asset_type ?? 'general' });
        return text({ ok: true, id, reference_id: id });
      })(args);
      loseReplyIfArmed('add_board_reference');
      return answer;
    },
  );

  tool(
    'update_board_reference',
    'Changes a board reference, found by its picture: a new picture, or its label, description, type and purpose.',
    {
      storyboard_id: z.string(), image_url: z.string(), new_url: z.string().optional(), label: z.string().optional(),
      description: z.string().optional(),
      asset_type: (editing.boardEnums ? z.enum(BOARD_ASSET_TYPES) : z.string()).optional(),
      reference_purpose: (editing.boardEnums ? z.enum(BOARD_PURPOSES) : z.string()).optional(),
      op_id: z.string(),
    },
    filmWrite((film, args) => {
      const card = findCard(film, args.image_url);
      if (!card) return errorResult('NOT_FOUND', 'No reference with that picture.');
      if (args.new_url !== undefined) card.image_url = args.new_url;
      if (args.label !== undefined) card.title = args.label;
      if (args.description !== undefined) card.description = args.description;
      if (args.asset_type !== undefined) card.asset_type = args.asset_type;
      if (args.reference_purpose !== undefined) card.reference_purpose = args.reference_purpose;
      return text({ ok: true, id: card.id });
    }),
  );

  tool(
    'remove_board_reference',
    'Takes a picture off the reference board.',
    { storyboard_id: z.string(), image_url: z.string(), op_id: z.string() },
    filmWrite((film, { image_url }) => {
      const card = findCard(film, image_url);
      if (!card) return errorResult('NOT_FOUND', 'No reference with that picture.');
      film.board.cards = film.board.cards.filter((each) => each !== card);
      return text({ ok: true });
    }),
  );

  tool(
    'list_references',
    'Searches the reference library.',
    { limit: z.number().int().optional(), q: z.string().optional(), asset_type: z.string().optional() },
    async ({ limit = 40, q, asset_type }) => {
      const query = (q ?? '').toLowerCase();
      const hits = editing.library.filter(
        (card) => (query === '' || card.title.toLowerCase().includes(query)) && (asset_type === undefined || card.asset_type === asset_type),
      );
      return text({ references: hits.slice(0, limit) });
    },
  );

  tool(
    'read_scene_references',
    "The references of one scene, or of many (answering part of them and naming the rest as remaining).",
    { storyboard_id: z.string(), scene: anyObject, scenes: z.array(z.any()).optional() },
    async ({ storyboard_id, scene, scenes }) => {
      const film = findFilm(storyboard_id);
      if (!film) return errorResult('NOT_FOUND', 'No such film.');
      if (scenes === undefined) {
        const found = findScene(film, scene);
        if (!found) return errorResult('NOT_FOUND', 'No such scene.');
        return text({ references: sceneCards(film, found) });
      }
      const answered = scenes.slice(0, editing.scenesPerAnswer);
      return text({
        scenes: answered
          .map((wanted) => findScene(film, wanted))
          .filter((found) => found !== undefined)
          .map((found) => ({ uid: found.uid, references: sceneCards(film, found) })),
        remaining: scenes.slice(editing.scenesPerAnswer).map((wanted) => ({ uid: wanted?.uid })),
      });
    },
  );

  tool(
    'attach_scene_references',
    'Adds, removes or replaces the board references a scene uses.',
    { storyboard_id: z.string(), scene: anyObject, mode: z.string(), reference_ids: z.array(z.string()), op_id: z.string() },
    filmWrite((film, { scene, mode, reference_ids }) => {
      const found = findScene(film, scene);
      if (!found) return errorResult('NOT_FOUND', 'No such scene.');
      const ids = withMode(found.reference_ids, mode, reference_ids);
      if (ids === undefined) return errorResult('INVALID_MODE', `Unknown mode ${mode}.`);
      found.reference_ids = ids;
      return text({ ok: true, reference_ids: ids });
    }),
  );
}

// Replaces the reference library list_references searches (the seed's pictures).
export function replaceReferenceLibrary(cards) {
  editing.library = cards;
}

// POST /__storyboard-editing (loopback only), each member optional: {"delays": {tool: ms}, "scenesPerAnswer": n,
// "library": [card...], "boardEnums": false (sessions opened afterwards see update_board_reference without enums),
// "refused": {tool: count} (that many of the tool's next calls refused)}. GET shows the calls in flight (now and most), the applied op_ids and the settings.
export function storyboardEditingRoutes() {
  return featureControlRoute('/__storyboard-editing', {
    show: () => ({
      inFlight: editing.inFlight,
      applied: [...editing.applied.keys()],
      scenesPerAnswer: editing.scenesPerAnswer,
      delays: editing.delays,
      boardEnums: editing.boardEnums,
      omitted: editing.omitted,
    }),
    apply: (body) => {
      if (body.delays !== undefined) {
        if (body.delays === null || typeof body.delays !== 'object') throw new SteeringRefusal('delays must be an object');
        editing.delays = body.delays;
      }
      if (body.scenesPerAnswer !== undefined) {
        if (!Number.isInteger(body.scenesPerAnswer) || body.scenesPerAnswer < 0) throw new SteeringRefusal('scenesPerAnswer must be a whole number');
        editing.scenesPerAnswer = body.scenesPerAnswer;
      }
      if (body.boardEnums !== undefined) {
        if (typeof body.boardEnums !== 'boolean') throw new SteeringRefusal('boardEnums must be true or false');
        editing.boardEnums = body.boardEnums;
      }
      if (body.omitted !== undefined) {
        if (!Array.isArray(body.omitted) || !body.omitted.every((name) => typeof name === 'string'))
          throw new SteeringRefusal('omitted must be an array of tool names');
        editing.omitted = body.omitted;
      }
      if (body.library !== undefined) {
        if (!Array.isArray(body.library)) throw new SteeringRefusal('library must be an array');
        editing.library = body.library;
      }
      if (body.refused !== undefined) {
        if (body.refused === null || typeof body.refused !== 'object'
          || !Object.values(body.refused).every((count) => Number.isInteger(count) && count >= 0)) {
          throw new SteeringRefusal('refused must map tool names to counts');
        }
        Object.assign(editing.refused, body.refused);
      }
    },
  });
}
