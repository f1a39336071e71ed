/*
 * The host contract: what a host and a shader module built here agree on.
 *
 * Plain C, so that a host written in any language can load the module. A
 * "word" is uintptr_t (32 bits on a 32-bit build). Every table of functions
 * is a struct of function pointers in slot order, slot 0 first; slots the
 * contract does not name are still present so the named ones keep their
 * numbers. Sizes given in comments are those of a 32-bit build; a 64-bit
 * build keeps the same fields in the same order at native widths.
 *
 * Every function pointer and entry point below carries two tags.
 *
 * Who calls it:
 *   [host]    the host calls it; the module implements it
 *   [module]  the module calls it; the host implements it
 *
 * When it may be called:
 *   [main]    on the host's calling thread, in any state of the instance.
 *             Calls into the module never overlap, from any thread: the
 *             module's process-wide state (the services it keeps, the shared
 *             block, the panel) has no locks. A call may come from inside
 *             another only where its comment says so.
 *   [idle]    [main], while the instance is not rendering: before its init
 *             or after its cleanup
 *   [render]  [main], while the instance renders: from its init to its
 *             cleanup
 * On a [module] function the tag says from which of the module's calls it
 * comes, so a host knows what must be safe where.
 *
 * Ownership: a pointer handed across stays its owner's and is valid only for
 * the call, unless its comment says otherwise.
 *
 * The module's life in a host:
 *   1. The host loads the module and reads _mod_descrip: sync, sysVersion
 *      and machine must be moduleSyncWord, moduleSysVersion, moduleMachine.
 *   2. startup. Any result but moduleStartupResult: the host must not enter
 *      a server, and unloads the module without calling shutdown.
 *   3. The host enters servers by class and name from the server table:
 *      "ShaderHandler" first, to get the ShaderOps table; "ShaderInterface"
 *      later, on an instance that table created.
 *   4. Instances live as ShaderOps tells.
 *   5. shutdown, after the host's last call into the module and after every
 *      instance is destroyed; then the host may unload the module, and no
 *      table, string or function the module handed out may be used again.
 */
#ifndef TINTARO_CORE_HOST_ABI_H
#define TINTARO_CORE_HOST_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Module and servers ------------------------------------------------ */

/* [module][idle] Called from inside a server entry, with the lookup that entry
 * was given. Returns the host's service table registered under serviceName,
 * or NULL when the host has none; the module always passes useClient = 0.
 * The tables stay the host's. The module keeps the "Global Render Memory"
 * and "EnvelopeHandler" tables of a successful shaderEntry and uses them
 * from every instance, so they must stay valid while the module is loaded.
 * It looks "Info Messages" and "LWPanelServices" up at each interfaceEntry
 * and uses them until that entry returns; it writes the lookup into the
 * panel table's globalLookup field, so that table must be writable. */
typedef void *(*GlobalLookup)(const char *serviceName, int32_t useClient);

/* [host][idle] Entry of one server. version must be serverInterfaceVersion.
 * lookup is the host's; local is the server's local data, serverData is not
 * read. The result is serverOk, serverBadVersion (the version is not 1) or
 * serverMissingService (a service the server needs is not there); on either
 * failure the server has done nothing.
 *
 * "ShaderHandler": local is the host's ShaderOps table. Looks up "Global
 *   Render Memory" and "EnvelopeHandler", keeps both and fills all ten
 *   slots. When either service is missing the table is left unfilled and the
 *   host must not call through it; the services kept by an earlier entry
 *   stay, so the instances that entry's table made still work. The host may
 *   enter the server again; each successful entry replaces the kept services.
 * "ShaderInterface": local is the instance to edit, made by the shader
 *   server's create. Without "Info Messages": serverMissingService, nothing
 *   shown. Without "LWPanelServices": a two-line error through Info
 *   Messages, then serverMissingService. Otherwise serverOk, when
 *   - the settings panel was shown modally and the user closed it: on OK
 *     the instance took the edited settings, on Cancel it is exactly as it
 *     was. The result does not say which; a host that must know compares
 *     what save writes before and after. The panel's callbacks run inside
 *     this call;
 *   - the panel could not be opened (no memory, a control the toolkit
 *     refused): said through Info Messages, the instance unchanged;
 *   - local is NULL, or a panel is already open: nothing is done.
 *   After an OK the instance needs flags and frameUpdate again before its
 *   next evaluate. */
typedef int32_t (*ServerEntry)(int32_t version, GlobalLookup lookup, void *local, void *serverData);

/* One row of the server table; the table ends with a row of three NULLs.
 * The module's static data, valid while it is loaded. */
typedef struct ServerRecord {
    const char *className; /* "ShaderHandler", "ShaderInterface" */
    const char *name;      /* "Tintaro" */
    ServerEntry entry;
} ServerRecord;

enum {
    moduleSyncWord = 0x04121994,
    moduleSysVersion = 2,
    moduleMachine = 0x300,
    moduleStartupResult = 4,
    /* The version every ServerEntry accepts. */
    serverInterfaceVersion = 1,
    /* ServerEntry results. */
    serverOk = 0,
    serverBadVersion = 1,
    serverMissingService = 2
};

/* Exported by the module as the data symbol _mod_descrip, its only exported
 * symbol; 24 bytes, the module's static data. */
typedef struct ModuleDescriptor {
    uintptr_t sync;       /* moduleSyncWord */
    uintptr_t sysVersion; /* moduleSysVersion */
    uintptr_t machine;    /* moduleMachine */
    /* [host][main] Called once after loading, before any server is entered.
     * Returns moduleStartupResult; any other value: see the module's life,
     * step 2. */
    uintptr_t (*startup)(void);
    /* [host][main] Called once before unloading, after the last other call
     * and only when startup succeeded. Does nothing. */
    void (*shutdown)(void);
    /* The server table, ended by a row of NULLs. */
    const ServerRecord *servers;
} ModuleDescriptor;

/* ---- Load and save states ---------------------------------------------- */

/* The module's stream into and out of the host's scene data, owned by the
 * host and valid for the load or save call it is handed to. Only mode 0 is
 * handled; with any other mode nothing is read or written. The module hands
 * the same state on to the envelope service's load and save, which read and
 * write an envelope's own data at the stream's current position. */
typedef struct LoadState {
    int32_t mode;
    void *userData; /* the host's, handed back to read unread */
    /* [module][idle] Called from inside load (ShaderOps or envelope). Reads
     * up to bytes bytes into buffer, the module's; returns the bytes
     * delivered, fewer than asked (down to 0) where the data ends. The
     * module takes any other count than bytes as the end of the data, and
     * the block is then refused whole (see ShaderOps load). */
    int32_t (*read)(void *userData, char *buffer, int32_t bytes);
} LoadState;

typedef struct SaveState {
    int32_t mode;
    void *userData; /* the host's, handed back to write unread */
    /* [module][main] Called from inside save (ShaderOps or envelope).
     * Appends bytes bytes from buffer, the module's; returns the bytes
     * taken. The module does not read the result and its save reports
     * success all the same: a host whose write fails must notice that
     * itself and not keep the short data. */
    int32_t (*write)(void *userData, const char *buffer, int32_t bytes);
} SaveState;

/* ---- Shading ------------------------------------------------------------ */

/* One shaded sample, the host's, handed to evaluate. A host may embed it at
 * the start of a larger record; the module touches nothing past it. Surface
 * values are nominally 0..1. */
typedef struct ShadingRecord {
    double color[3]; /* R, G, B; read and written */
    double luminosity, diffuse, specular, reflectivity, transparency; /* read and written */
    double facingCosine; /* read only: 1 facing the viewer, 0 edge-on */
} ShadingRecord;

/* The table that shaderEntry fills; every slot is the module's and stays
 * valid while the module is loaded. An instance is the module's opaque
 * record, made by create and owned by the host until it hands it to
 * destroy. A slot takes only instances of this table, never NULL (destroy
 * ignores NULL, and cleanup reads no argument).
 *
 * An instance's life (the host owns the order):
 *   1. create.
 *   2. load, when its settings come from a scene; or copy into it.
 *   3. init: a render begins.
 *   4. flags, to learn the channels evaluate alters.
 *   5. For each frame: frameUpdate, then evaluate once per sample.
 *   6. cleanup: the render ends.
 *   7. Between renders: save with the scene, copy when duplicating
 *      settings, load again, or edit through the "ShaderInterface" server;
 *      then 3 to 6 for the next render. An instance changed by load, copy
 *      or the panel needs flags and frameUpdate again before it evaluates.
 *   8. destroy.
 * save and flags may also come at any other point ([main]). */
typedef struct ShaderOps {
    /* [host][main] 0: A new instance: every setting at its default, one
     * morph key, no envelope. NULL when memory runs out, with nothing left
     * allocated; the host then has no instance to call anything with. */
    void *(*create)(void);
    /* [host][idle] 1: Releases the instance with its keys and its envelopes
     * (through the envelope service's destroy); the handle is then invalid.
     * A NULL instance is ignored. */
    void (*destroy)(void *instance);
    /* [host][idle] 2: Source first. destination becomes equal to source in
     * every setting and in what its last init, flags and frameUpdate
     * prepared, with duplicates of its own of the keys and envelopes (made
     * with the envelope service's create and copy), so that either can be
     * destroyed without touching the other. Returns 0 done (also when both
     * are one instance), or 1 when memory or an envelope cannot be had:
     * destination is then exactly as it was. */
    int32_t (*copy)(void *source, void *destination);
    /* [host][idle] 3: Reads the instance's data block from state at its
     * current position: the settings and morph keys, then for each envelope
     * the block holds, a new envelope filled by the envelope service's load
     * with the same state. All or nothing: a block that ends early (a read
     * delivering fewer bytes than asked), holds a key count outside 1..1024
     * or needs an envelope that cannot be made is refused and the instance
     * keeps its settings. Values are kept as stored; data of a version below
     * 200 replaces only the fixed settings and morph key 0. With a mode
     * other than 0 nothing is read. Always returns 0, so a refused block
     * goes unreported: a host that must know checks the block itself. */
    int32_t (*load)(void *instance, const LoadState *state);
    /* [host][main] 4: Writes the instance's data block (version 210) at
     * state's position: the settings and morph keys, then per envelope slot
     * a presence byte and, for a present envelope, its own data through the
     * envelope service's save with the same state. With a mode other than 0
     * nothing is written. Changes nothing in the instance. Always returns 0;
     * a failed write is the host's to notice (see SaveState). */
    int32_t (*save)(void *instance, const SaveState *state);
    /* [host][render] 5: A render begins. Finds the process-wide block
     * "Tintaro" in render memory, or creates it (24 bytes), through which a
     * master surface hands each sample's source values to its slaves.
     * Always returns 0. When render memory gives no block, a master
     * publishes nothing and a slave indexes its tables with its own
     * sample's values. */
    int32_t (*init)(void *instance);
    /* [host][render] 6: The render ends. Does nothing; the argument is not
     * read. */
    void (*cleanup)(void *instance);
    /* [host][render] 7: Prepares one frame: the envelopes' values at time
     * (handed unchanged to the envelope service's evaluate), the morph
     * position, and the tables evaluate reads. frame is not read. Allocates
     * nothing. Always returns 0. Every evaluate of the frame comes after
     * it. */
    int32_t (*frameUpdate)(void *instance, int32_t frame, double time);
    /* [host][render] 8: Recolours one sample in place: each channel in use
     * (by the last flags) takes its colour and opacity from the frame's
     * tables, composited with and faded into the record's own value. Comes
     * after init, flags and the frame's frameUpdate. A master publishes
     * the sample's source values in the shared block, a slave takes those
     * of the last master sample shaded. facingCosine and any bytes past the
     * record stay untouched; a value that would fade into NaN keeps its
     * own; an instance the panel disabled (flags 0) leaves the record alone. Allocates nothing,
     * reports nothing, and cannot fail. */
    void (*evaluate)(void *instance, ShadingRecord *record);
    /* [host][main] 9: The channels evaluate alters: bit 0, and bit i + 1
     * for each channel i in use (Color, Luminosity, Diffuse, Specular,
     * Reflectivity, Transparency), a channel being in use when its colour
     * spectrum has an active point in morph key 0. 0 while the instance is
     * disabled: evaluate then changes nothing and the host may skip it.
     * evaluate alters only the channels the last call reported, so the host
     * calls flags after init and after every change of the instance. Cannot
     * fail. */
    uint32_t (*flags)(void *instance);
} ShaderOps;

/* ---- Host services, by the names passed to GlobalLookup ------------------ */

#define GLOBAL_RENDER_MEMORY "Global Render Memory"
#define GLOBAL_ENVELOPE_HANDLER "EnvelopeHandler"
#define GLOBAL_INFO_MESSAGES "Info Messages"
#define GLOBAL_PANEL_SERVICES "LWPanelServices"

/* A slot the contract does not name: present so that the named slots keep
 * their numbers. The host may fill it with anything; the module never calls
 * it. */
typedef void (*UnnamedSlot)(void);

/* "Global Render Memory": process-wide named blocks that outlive instances.
 * A block belongs to the host and must stay at its address while the module
 * is loaded: every instance initialised with it keeps a pointer to it. */
typedef struct RenderMemoryService {
    UnnamedSlot slot0, slot1, slot2, slot3;
    /* [module][render] 4: From init. The block created under name, or NULL
     * when there is none. */
    void *(*find)(const char *name);
    /* [module][render] 5: From init, when find gave NULL. A new block of
     * bytes bytes under name, its contents whatever the host provides; NULL
     * on failure, which the module survives (see ShaderOps init). */
    void *(*create)(const char *name, int32_t bytes);
} RenderMemoryService;

/* "Info Messages". */
typedef struct InfoMessageService {
    /* Unnamed by the contract; the stand-in host shows an informational
     * message here. The module never calls it. */
    void (*slot0)(const char *line1, const char *line2);
    /* [module][idle] 1: From interfaceEntry and the panel's callbacks.
     * Shows a two-line error to the user; either line may be NULL. */
    void (*error)(const char *line1, const char *line2);
} InfoMessageService;

/* Key records and envelopes, as far as the module reads and fills them
 * directly: for a preset's Save it follows an envelope's firstKey, keyCount
 * and next chain and reads the nine stored fields; for a preset's Load it
 * writes envWord1..3 of a new envelope and hands each key to addKey. Keys
 * change otherwise only inside the service. The stand-in host gives the nine stored fields this
 * meaning: keyReal1  time in seconds          keyWord1  shape (envelopeShape*) keyReal2  value
 * keyWord2  bias in hundredths keyReal3  tension                  envWord1  behaviour before the
 * first key keyReal4  continuity               envWord2  behaviour after the last key envWord3
 * reserved, kept as stored The behaviours are envelopeBehavior* values. */
/* The named fields of a key record alone, as the platform lays them out
 * (32-bit Windows puts the doubles at 8, 32-bit Linux at 4): what the
 * host's own fields must leave of keyRecordSize. */
struct KeyRecordFields {
    void *next;
    double reals[4];
    int32_t words[2];
};

typedef struct KeyRecord {
    struct KeyRecord *next; /* the next key in time order, NULL after the last */
    double keyReal1, keyReal2, keyReal3, keyReal4;
    int32_t keyWord2, keyWord1;
    /* The host's own fields; the whole record is keyRecordSize bytes on
     * every build. */
    unsigned char hostFields[168 - sizeof(struct KeyRecordFields)];
} KeyRecord;

enum {
    /* The module allocates a key for addKey as calloc(1, keyRecordSize);
     * the host frees it with free. */
    keyRecordSize = 168
};

enum EnvelopeShape { envelopeShapeTcb = 0, envelopeShapeLinear = 1, envelopeShapeStepped = 2 };

enum EnvelopeBehavior {
    envelopeBehaviorConstant = 0, /* hold the end key's value */
    envelopeBehaviorRepeat = 1,   /* repeat the keyed span */
    envelopeBehaviorLinear = 2    /* continue the end segment's slope */
};

typedef struct EnvelopeRecord {
    KeyRecord *firstKey;
    int32_t keyCount, envWord1, envWord2, envWord3;
    /* the host's own fields follow */
} EnvelopeRecord;

/* Handed to the envelope editor; one static record per envelope group, the
 * module's, valid while it is loaded. 200 bytes on a 32-bit build. */
typedef struct EnvelopeDescriptor {
    const void *panelServices; /* the "LWPanelServices" table the panel runs in */
    const char *title;
    const char *name;
    int32_t zero;
    float scale;
    char reserved[180]; /* zero */
} EnvelopeDescriptor;

/* Envelope edit results. */
enum { envelopeEditRemove = -1, envelopeEditRestore = 0 };

/* "EnvelopeHandler". A handle (void *) points at the host's EnvelopeRecord.
 * An envelope made by create is the module's, held in one slot of one
 * instance (each instance has its own) until the module destroys it. */
typedef struct EnvelopeService {
    UnnamedSlot slot0;
    /* [module][idle] 1: From load, copy and the panel. A new envelope
     * without keys. *word is set to 0 by the caller and not read afterwards.
     * NULL on failure: the call that needed it then fails whole (load and
     * copy keep the instance as it was; the panel leaves the slot empty). */
    void *(*create)(int32_t *word);
    /* [module][idle] 2: From destroy, load, a failed copy and the panel.
     * Destroys the envelope and its keys; the handle is then invalid. */
    void (*destroy)(void *envelope);
    /* [module][idle] 3: From copy and the panel, into an envelope the module
     * owns. destination becomes equal to source, keys and words. No result,
     * so the module cannot see a failure: a host that cannot copy should
     * leave destination as it was. */
    void (*copy)(void *source, void *destination);
    UnnamedSlot slot4, slot5;
    /* [module][render] 6: From frameUpdate. Stores the envelope's value at
     * time (seconds) in *value. The module puts the static setting (0 for
     * the morph position) in *value first and does not read the result, so
     * a service that stores nothing leaves that in place. */
    int32_t (*evaluate)(void *envelope, double time, double *value);
    /* [module][idle] 7: From a panel callback, inside the toolkit's open(),
     * so the editor may run modally in the same toolkit. descriptor is the
     * module's (see EnvelopeDescriptor). Returns envelopeEditRemove (the
     * caller destroys the envelope and empties its slot), envelopeEditRestore
     * (the caller restores the envelope from the backup it copied before) or
     * any other value (keep the edits). */
    int32_t (*edit)(void *envelope, EnvelopeDescriptor *descriptor);
    /* [module][idle] 8: From ShaderOps load, for each envelope the block
     * holds, into an envelope create has just made; state is the one load
     * got, and the service must read exactly what its save wrote. 0 on
     * success; non-zero when the data is damaged or ends early, and the
     * envelope should then stay as it was. The module does not read the
     * result: it keeps the envelope in its slot and reads on. */
    int32_t (*load)(void *envelope, const LoadState *state);
    /* [module][main] 9: From ShaderOps save, with the state save got: the
     * envelope's own data at the stream's current position. 0 on success;
     * the module does not read the result (see SaveState). */
    int32_t (*save)(void *envelope, const SaveState *state);
    UnnamedSlot slot10;
    /* [module][idle] 11: From a preset's Load in the panel, on a new
     * envelope. Takes ownership of key, allocated by the module with
     * calloc(1, keyRecordSize) and filled, whether it accepts it or not
     * (the host frees it with free), and inserts it in time order. 0 on
     * success; the module does not read the result, and a key turned down
     * is the service's affair. */
    int32_t (*addKey)(void *envelope, KeyRecord *key);
} EnvelopeService;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TINTARO_CORE_HOST_ABI_H */
