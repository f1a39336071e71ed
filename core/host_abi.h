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
 * Tags used below:
 *   [host]    called by the host, implemented by the module
 *   [module]  called by the module, implemented by the host
 *   [serial]  the host never makes two such calls at the same time
 */
#ifndef TINTARO_CORE_HOST_ABI_H
#define TINTARO_CORE_HOST_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Module and servers ------------------------------------------------ */

/* [module] Returns the service table registered under serviceName, or NULL.
 * The module always passes useClient = 0. */
typedef void *(*GlobalLookup)(const char *serviceName, int32_t useClient);

/* [host] Entry of one server. version must be 1. local is the server's
 * local data: a ShaderOps table to fill for "ShaderHandler", the instance to
 * edit for "ShaderInterface". serverData is not read.
 * Returns 0 success, 1 version not supported, 2 a needed service missing. */
typedef int32_t (*ServerEntry)(int32_t version, GlobalLookup lookup, void *local, void *serverData);

/* One row of the server table; the table ends with a row of three NULLs. */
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

/* Exported by the module as the data symbol _mod_descrip; 24 bytes. */
typedef struct ModuleDescriptor {
    uintptr_t sync;             /* moduleSyncWord */
    uintptr_t sysVersion;       /* moduleSysVersion */
    uintptr_t machine;          /* moduleMachine */
    uintptr_t (*startup)(void); /* [host] returns moduleStartupResult */
    void (*shutdown)(void);     /* [host] does nothing */
    const ServerRecord *servers;
} ModuleDescriptor;

/* ---- Load and save states ---------------------------------------------- */

/* The module's stream into and out of the host's scene data. Only mode 0 is
 * handled; with any other mode nothing is read or written. */
typedef struct LoadState {
    int32_t mode;
    void *userData;
    /* [module] Reads up to bytes into buffer; returns the bytes delivered,
     * fewer than asked when the data ends early. */
    int32_t (*read)(void *userData, char *buffer, int32_t bytes);
} LoadState;

typedef struct SaveState {
    int32_t mode;
    void *userData;
    /* [module] Appends bytes from buffer; returns the bytes taken. */
    int32_t (*write)(void *userData, const char *buffer, int32_t bytes);
} SaveState;

/* ---- Shading ------------------------------------------------------------ */

/* One shaded sample. A host may embed it at the start of a larger record.
 * Surface values are nominally 0..1. */
typedef struct ShadingRecord {
    double color[3]; /* R, G, B; read and written */
    double luminosity, diffuse, specular, reflectivity, transparency; /* read and written */
    double facingCosine; /* read only: 1 facing the viewer, 0 edge-on */
} ShadingRecord;

/* The table that shaderEntry fills. Call order per instance, owned by the host:
 *   1. create
 *   2. load, when the surface comes from a scene
 *   3. init, before rendering
 *   4. flags
 *   5. frameUpdate once per frame, then evaluate once per sample
 *   6. cleanup after rendering
 *   7. save with the scene; copy when duplicating settings
 *   8. destroy
 * All calls are [serial]. copy returns 0 done, or 1 when memory or an envelope
 * cannot be had, and then leaves the destination exactly as it was. */
typedef struct ShaderOps {
    void *(*create)(void);                                   /* 0: new instance or NULL */
    void (*destroy)(void *instance);                         /* 1 */
    int32_t (*copy)(void *source, void *destination);        /* 2: source first; 0 or 1 */
    int32_t (*load)(void *instance, const LoadState *state); /* 3: 0 */
    int32_t (*save)(void *instance, const SaveState *state); /* 4: 0 */
    int32_t (*init)(void *instance);                         /* 5: 0 */
    void (*cleanup)(void *instance);                         /* 6: argument not read */
    int32_t (*frameUpdate)(void *instance, int32_t frame, double time); /* 7: 0 */
    void (*evaluate)(void *instance, ShadingRecord *record);            /* 8 */
    uint32_t (*flags)(void *instance); /* 9: bit 0 always, bit i+1 for channel i in use */
} ShaderOps;

/* ---- Host services, by the names passed to GlobalLookup ------------------ */

#define GLOBAL_RENDER_MEMORY "Global Render Memory"
#define GLOBAL_ENVELOPE_HANDLER "EnvelopeHandler"
#define GLOBAL_INFO_MESSAGES "Info Messages"
#define GLOBAL_PANEL_SERVICES "LWPanelServices"

typedef void (*UnnamedSlot)(void);

/* "Global Render Memory": process-wide named blocks that outlive instances. */
typedef struct RenderMemoryService {
    UnnamedSlot slot0, slot1, slot2, slot3;
    /* [module] The block of that name, or NULL. */
    void *(*find)(const char *name);
    /* [module] A new block of that size; owned by the host. NULL on failure. */
    void *(*create)(const char *name, int32_t bytes);
} RenderMemoryService;

/* "Info Messages". */
typedef struct InfoMessageService {
    /* Unnamed by the contract; the stand-in host shows an informational
     * message here. The module never calls it. */
    void (*slot0)(const char *line1, const char *line2);
    /* [module] Shows a two-line error. Either line may be NULL. */
    void (*error)(const char *line1, const char *line2);
} InfoMessageService;

/* Key records and envelopes, as far as the module reads and fills them
 * directly. The stand-in host gives the nine stored fields this meaning:
 *   keyReal1  time in seconds          keyWord1  shape (envelopeShape*)
 *   keyReal2  value                    keyWord2  bias in hundredths
 *   keyReal3  tension                  envWord1  behaviour before the first key
 *   keyReal4  continuity               envWord2  behaviour after the last key
 *                                      envWord3  reserved, kept as stored
 * The behaviours are envelopeBehavior* values. */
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

/* Handed to the envelope editor; one static record per envelope group.
 * 200 bytes on a 32-bit build. */
typedef struct EnvelopeDescriptor {
    const void *panelServices; /* the "LWPanelServices" table, filled by the panel */
    const char *title;
    const char *name;
    int32_t zero;
    float scale;
    char reserved[180]; /* zero */
} EnvelopeDescriptor;

/* Envelope edit results. */
enum { envelopeEditRemove = -1, envelopeEditRestore = 0 };

/* "EnvelopeHandler". A handle (void *) points at the host's EnvelopeRecord. */
typedef struct EnvelopeService {
    UnnamedSlot slot0;
    /* [module] 1: a new envelope without keys. *word is set to 0 by the
     * caller and not read afterwards. NULL on failure. */
    void *(*create)(int32_t *word);
    /* [module] 2: destroys the envelope and its keys. */
    void (*destroy)(void *envelope);
    /* [module] 3: destination becomes equal to source. */
    void (*copy)(void *source, void *destination);
    UnnamedSlot slot4, slot5;
    /* [module] 6: stores the value at time in *value. The stand-in returns 0;
     * callers ignore the result. */
    int32_t (*evaluate)(void *envelope, double time, double *value);
    /* [module] 7: modal editor. Returns envelopeEditRemove (the caller
     * destroys the envelope and empties its slot), envelopeEditRestore (the
     * caller restores the envelope from its backup) or any other value (keep
     * the edits). */
    int32_t (*edit)(void *envelope, EnvelopeDescriptor *descriptor);
    /* [module] 8, 9: the envelope's own data at the state's current
     * position. 0 on success; the stand-in returns non-zero when the data
     * is damaged or ends early, and then leaves the envelope as it was. */
    int32_t (*load)(void *envelope, const LoadState *state);
    int32_t (*save)(void *envelope, const SaveState *state);
    UnnamedSlot slot10;
    /* [module] 11: takes ownership of a key allocated with
     * calloc(1, keyRecordSize) and inserts it in time order. 0 on success. */
    int32_t (*addKey)(void *envelope, KeyRecord *key);
} EnvelopeService;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TINTARO_CORE_HOST_ABI_H */
