/*
 * The panel toolkit contract, served under GLOBAL_PANEL_SERVICES
 * ("LWPanelServices"). Plain C like host_abi.h. The toolkit draws in panel
 * coordinates (pixels, origin at the top left of the panel's client area).
 *
 * Tags as in host_abi.h, and one more:
 *   [callback]  the toolkit calls it, the module implements it: only from
 *               inside open(), on the thread that called open()
 * The module calls this toolkit only from inside interfaceEntry, so every
 * [module] function here is [idle]; callbacks may call any of them but
 * destroy.
 *
 * A panel's life, as the module drives it:
 *   1. create, then the module stores the host's lookup in globalLookup.
 *   2. The panel's draw callback (setAttribute), each control (addControl)
 *      with its place, first value, callbacks and user data (set), the
 *      panel's size (setAttribute). A NULL from create ends here; one from
 *      addControl too, the panel destroyed unopened.
 *   3. A first picture: draw on the controls, and the drawing operations.
 *   4. open(panel, 7): modal until the user closes it. Meanwhile the
 *      toolkit calls the draw callbacks and, on the user's input, the event
 *      callbacks, which get and set values, draw, and may run the envelope
 *      service's editor.
 *   5. After open returns: get on the controls, whose values the toolkit
 *      keeps until destroy (on OK the module reads them back).
 *   6. destroy.
 * A PanelHandle is valid from create to destroy; a PanelControl * from
 * addControl until its panel is destroyed. Records the module hands in are
 * read during the call only; texts are copied.
 */
#ifndef TINTARO_CORE_PANEL_ABI_H
#define TINTARO_CORE_PANEL_ABI_H

#include "host_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PanelRecord *PanelHandle; /* opaque to the module */
typedef struct PanelControl PanelControl;

/* Kind codes of a ControlDesc. */
enum ControlKind {
    controlKindText = 1,   /* param[0] width in characters */
    controlKindFloat = 3,  /* no parameters */
    controlKindInt3 = 5,   /* three integers, no parameters */
    controlKindBool = 8,   /* no parameters */
    controlKindChoice = 9, /* param[0] width, param[1] NULL-terminated item list */
    controlKindRange = 15, /* param[0] width, param[1] minimum, param[2] maximum */
    controlKindArea = 19   /* param[0] width, param[1] height */
};

typedef union ControlParam {
    intptr_t number;
    const void *pointer;
} ControlParam;

/* How a control is created: the kind of its value and up to three
 * parameters. Unused parameters are zero. */
typedef struct ControlDesc {
    int32_t kind;
    ControlParam param[3];
} ControlDesc;

/* Kind codes of a ControlValue. */
enum ValueKind { valueKindText = 1, valueKindInteger = 2, valueKindFloat = 3, valueKindInt3 = 5 };

/* Every control value passes through this record, the module's. An integer
 * value is a word wide, so that callbacks and user data travel in it on
 * every build. */
typedef struct ControlValue {
    int32_t kind;
    union {
        struct {
            char *buffer;   /* set: the text to show; get: filled, terminated */
            int32_t length; /* set: text length; get: buffer capacity */
        } text;
        intptr_t integer;
        double real;
        int32_t triple[3];
    } value;
} ControlValue;

/* Draw modes of PanelControl.draw. */
enum DrawMode { drawHide = 0, drawEnabled = 1, drawGhosted = 2, drawRefresh = 3 };

/* Tags of PanelControl.get and .set. */
enum ControlTag {
    tagX = 0,              /* set: x of the control */
    tagY = 1,              /* set: y of the control */
    tagValue = 4,          /* get, set: the control's value */
    tagAreaX = 5,          /* get: x of the control's drawing area */
    tagAreaY = 6,          /* get: y of the control's drawing area */
    tagLabelWidth = 9,     /* get: width of the control's label */
    tagDrawCallback = 13,  /* set: CanvasDrawCallback of a canvas, as an integer */
    tagEventCallback = 14, /* set: ControlEventCallback, as an integer */
    tagUserData = 16       /* set: user data handed to the event callback, as an integer */
};

/* [callback] The user changed control (its value, or pressed it); userData
 * is what tagUserData set. Not called when the module sets a value. */
typedef void (*ControlEventCallback)(PanelControl *control, void *userData);
/* [callback] A canvas control asks to be drawn: the module paints its area
 * (tagAreaX, tagAreaY) with the drawing operations. */
typedef void (*CanvasDrawCallback)(PanelControl *control);
/* [callback] The panel asks to be drawn: the module paints its own rules,
 * frames and texts with the drawing operations. */
typedef void (*PanelDrawCallback)(PanelHandle panel);

/* A control handle, the toolkit's; its own fields follow. */
struct PanelControl {
    /* [module][idle] Hides, draws enabled, ghosts or redraws the control in
     * its present state (a DrawMode). */
    void (*draw)(PanelControl *control, int32_t mode);
    /* [module][idle] Reads tag into *value: for tagValue the value with its
     * kind (a text into the module's buffer, value.text.length its
     * capacity, cut to fit and always terminated), for the place tags an
     * integer. A tag the control has no value for leaves *value as it was. */
    void (*get)(PanelControl *control, int32_t tag, ControlValue *value);
    /* [module][idle] Sets tag from *value, which is read during the call
     * (a text is copied). Calls no event callback. */
    void (*set)(PanelControl *control, int32_t tag, const ControlValue *value);
};

/* Panel attribute codes. */
enum PanelAttribute {
    panelWidth = 2,       /* get, set (value: int32_t *) */
    panelHeight = 3,      /* set (value: int32_t *) */
    panelDrawCallback = 7 /* set (value: a PanelDrawCallback) */
};

/* Border styles, and the colour codes of the drawing operations: the
 * panel's background (what the module clears with) and the colour of texts. */
enum { borderRule = 0, borderFrame = 1 };
enum { colorBackground = 4098, colorText = 4099 };

/* The "LWPanelServices" table, the host's. The module writes one field of
 * it (globalLookup), so it must be writable. */
typedef struct PanelServices {
    /* [module][idle] A new, closed panel with a copy of title, or NULL, and
     * then the module opens nothing. services is this table, the one the
     * module looked up, so the toolkit knows which table the panel serves. */
    PanelHandle (*create)(const char *title, struct PanelServices *services);
    /* [module][idle] Destroys the panel and its controls; their handles are
     * then invalid. The module calls it only after open has returned, or on
     * a panel it never opened. */
    void (*destroy)(PanelHandle panel);
    /* [module][idle] Shows the panel modally (flags 7) until the user
     * closes it, calling the callbacks meanwhile. Returns non-zero for OK,
     * 0 for Cancel. */
    int32_t (*open)(PanelHandle panel, int32_t flags);
    /* [module][idle] Reads a PanelAttribute into *out, the module's; a code
     * the toolkit does not serve leaves *out as it was. */
    void (*getAttribute)(PanelHandle panel, int32_t code, int32_t *out);
    /* [module][idle] Sets a PanelAttribute from value, read during the
     * call: a pointer to an int32_t for the sizes, the PanelDrawCallback
     * itself for panelDrawCallback. */
    void (*setAttribute)(PanelHandle panel, int32_t code, void *value);
    /* [module][idle] Adds a control by type name ("BoolControl", ...),
     * made from desc, with a copy of label. NULL when the toolkit cannot
     * make it (an unknown type): the module then reports the panel as not
     * opened through Info Messages and destroys it. */
    PanelControl *(*addControl)(PanelHandle panel, const char *typeName, const ControlDesc *desc,
                                const char *label);

    /* Drawing, in panel coordinates, with the colour codes above. The
     * module draws from its draw callbacks, from its event callbacks and
     * once before open (its first picture), so the toolkit accepts drawing
     * on any panel between create and destroy. */

    /* [module][idle] A box filled with r, g, b (0..255). */
    void (*drawRgbBox)(PanelHandle panel, int32_t r, int32_t g, int32_t b, int32_t x, int32_t y,
                       int32_t width, int32_t height);
    /* [module][idle] A box filled with a colour code. */
    void (*drawBox)(PanelHandle panel, int32_t color, int32_t x, int32_t y, int32_t width,
                    int32_t height);
    /* [module][idle] A line from (x1, y1) to (x2, y2) in a colour code. */
    void (*drawLine)(PanelHandle panel, int32_t color, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2);
    /* [module][idle] A border around a box; style borderRule with height 0
     * draws a horizontal rule. */
    void (*drawBorder)(PanelHandle panel, int32_t style, int32_t x, int32_t y, int32_t width,
                       int32_t height);
    /* [module][idle] text, the module's, starting at x, the top of its line at y. */
    void (*drawText)(PanelHandle panel, const char *text, int32_t color, int32_t x, int32_t y);

    /* Written by the module after create: the host's lookup, which the
     * toolkit calls to reach further host services while the panel runs. */
    GlobalLookup globalLookup;
} PanelServices;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TINTARO_CORE_PANEL_ABI_H */
