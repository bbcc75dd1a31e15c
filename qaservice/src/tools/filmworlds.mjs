// The account's film worlds: worlds of recurring characters, places and props that films link to. A film's link
// shows as "film_world_id" in the metadata of its project_settings; the worlds are the production resource
// "film_worlds" (in the shape a test asks for: a plain array, {"rows": [...]} or {"items": [...]}) and one world's
// entries the resource "film_board" {id}. The free actions film_world_link {film_world_id} and film_world_save
// {name} change them when their turn completes. Steered through POST /__film-worlds; back to empty on /__reset.
import { featureControlRoute, SteeringRefusal } from '../control.mjs';

const SHAPES = new Set(['array', 'rows', 'items']);

const worlds = {};

export function resetFilmWorlds() {
  // In listing order: {id, name, description, entries: [{id, name, kind, description, current_url, canon_url, locked}]}.
  worlds.list = [];
  // storyboard_id → the id of the world the film is linked to.
  worlds.links = new Map();
  worlds.shape = 'array';
  worlds.nextWorld = 1;
}
resetFilmWorlds();

function listed(world) {
  const { entries, ...shown } = world;
  return { ...shown, entries_count: entries.length };
}

// The "film_worlds" document in the shape asked for.
export function filmWorldsDocument() {
  const items = worlds.list.map(listed);
  if (worlds.shape === 'rows') return { rows: items, total: items.length };
  if (worlds.shape === 'items') return { items, total: items.length };
  return items;
}

// The "film_board" document of one world: its entries ({"items": [...]}); none for a world the account lacks.
export function filmBoardDocument(worldID) {
  const world = worlds.list.find((each) => String(each.id) === String(worldID));
  return { items: world ? world.entries.map((entry) => ({ ...entry })) : [], world_id: worldID ?? null };
}

// The world a film is linked to, for its project_settings metadata; undefined when none.
export function filmWorldOf(storyboardID) {
  return worlds.links.get(String(storyboardID));
}

// A completed free action of a film: a link, or a new world (empty, linked to nothing). False for other actions.
export function applyFilmWorldAction(storyboardID, action, parameters) {
  if (parameters === null || typeof parameters !== 'object') return false;
  if (action === 'film_world_link') {
    if (storyboardID === undefined || typeof parameters.film_world_id !== 'string') return false;
    worlds.links.set(String(storyboardID), parameters.film_world_id);
    return true;
  }
  // A locked entry of the linked world made from a scene's frame.
  if (action === 'film_board_entity_save') {
    const world = worlds.list.find((each) => String(each.id) === String(parameters.film_world_id));
    if (!world || typeof parameters.name !== 'string') return false;
    world.entries.push({
      id: `${world.id}-entry-${world.entries.length + 1}`, name: parameters.name, kind: parameters.kind ?? '', description: '',
      canon_url: parameters.canon_url, current_url: parameters.current_url, locked: parameters.locked === true,
    });
    return true;
  }
  if (action === 'film_world_save') {
    if (typeof parameters.name !== 'string' || parameters.name.trim() === '') return false;
    worlds.list.push({ id: `world-${worlds.nextWorld++}`, name: parameters.name, description: '', entries: [] });
    return true;
  }
  return false;
}

function normalisedWorld(world, index) {
  if (world === null || typeof world !== 'object' || Array.isArray(world)) throw new SteeringRefusal('each world must be an object');
  return {
    ...world,
    id: world.id ?? `world-seeded-${index + 1}`,
    name: world.name ?? `World ${index + 1}`,
    description: world.description ?? '',
    entries: Array.isArray(world.entries) ? world.entries : [],
  };
}

// Puts worlds and links in place: {worlds, links: {storyboard_id: world_id}, shape}, each optional.
export function replaceFilmWorlds({ worlds: list, links, shape }) {
  if (list !== undefined) {
    if (!Array.isArray(list)) throw new SteeringRefusal('worlds must be an array');
    worlds.list = list.map(normalisedWorld);
  }
  if (links !== undefined) {
    if (links === null || typeof links !== 'object' || Array.isArray(links)) throw new SteeringRefusal('links must be an object');
    worlds.links = new Map(Object.entries(links).map(([film, world]) => [film, world]));
  }
  if (shape !== undefined) {
    if (!SHAPES.has(shape)) throw new SteeringRefusal('shape must be "array", "rows" or "items"');
    worlds.shape = shape;
  }
}

// POST /__film-worlds (loopback only): {"worlds": [{id, name, description, entries: [...]}], "links":
// {storyboard_id: world_id}, "shape": "array"|"rows"|"items"}, each member optional. GET shows them.
export function filmWorldRoutes() {
  return featureControlRoute('/__film-worlds', {
    show: () => ({ worlds: worlds.list, links: Object.fromEntries(worlds.links), shape: worlds.shape }),
    apply: (body) => replaceFilmWorlds(body),
  });
}
