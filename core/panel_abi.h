/*
 * The panel toolkit contract, served under GLOBAL_PANEL_SERVICES
 * ("LWPanelServices"). Plain C like host_abi.h. The toolkit draws in panel
 * coordinates (pixels, origin at the top left of the panel's client area).
 *
 * Tags: [module] called by the module; [callback] called by the toolkit,
 * from inside open(), on the thread that called open().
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

/* How a control is created. Unused parameters are zero. */
typedef struct ControlDesc {
    int32_t kind;
    ControlParam param[3];
} ControlDesc;

/* Kind codes of a ControlValue. */
enum ValueKind { valueKindText = 1, valueKindInteger = 2, valueKindFloat = 3, valueKindInt3 = 5 };

/* Every control value passes through this record. An integer value is a
 * word wide, so that callbacks and user data travel in it on every build. */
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

/* [callback] A control changed; userData is what tagUserData set. */
typedef void (*ControlEventCallback)(PanelControl *control, void *userData);
/* [callback] A canvas control asks to be drawn. */
typedef void (*CanvasDrawCallback)(PanelControl *control);
/* [callback] The panel asks to be drawn. */
typedef void (*PanelDrawCallback)(PanelHandle panel);

/* A control handle. The toolkit's own fields follow. */
struct PanelControl {
    /* [module] Hides, draws, ghosts or redraws the control (DrawMode). */
    void (*draw)(PanelControl *control, int32_t mode);
    /* [module] Reads tag into *value. */
    void (*get)(PanelControl *control, int32_t tag, ControlValue *value);
    /* [module] Sets tag from *value. */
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

/* The "LWPanelServices" table. */
typedef struct PanelServices {
    /* [module] A new, closed panel, or NULL. services is this table. */
    PanelHandle (*create)(const char *title, struct PanelServices *services);
    /* [module] Destroys the panel and its controls. */
    void (*destroy)(PanelHandle panel);
    /* [module] Shows the panel modally (flags 7) until the user closes it.
     * Returns non-zero for OK, 0 for Cancel. */
    int32_t (*open)(PanelHandle panel, int32_t flags);
    /* [module] Reads a PanelAttribute into *out. */
    void (*getAttribute)(PanelHandle panel, int32_t code, int32_t *out);
    /* [module] Sets a PanelAttribute. */
    void (*setAttribute)(PanelHandle panel, int32_t code, void *value);
    /* [module] Adds a control by type name ("BoolControl", ...); NULL when
     * the type is unknown. The label is copied. */
    PanelControl *(*addControl)(PanelHandle panel, const char *typeName, const ControlDesc *desc,
                                const char *label);

    /* [module] Drawing, in panel coordinates; valid inside draw callbacks
     * and whenever the panel is open. */
    void (*drawRgbBox)(PanelHandle panel, int32_t r, int32_t g, int32_t b, int32_t x, int32_t y,
                       int32_t width, int32_t height);
    void (*drawBox)(PanelHandle panel, int32_t color, int32_t x, int32_t y, int32_t width,
                    int32_t height);
    void (*drawLine)(PanelHandle panel, int32_t color, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2);
    /* Style borderRule with height 0 draws a horizontal rule. */
    void (*drawBorder)(PanelHandle panel, int32_t style, int32_t x, int32_t y, int32_t width,
                       int32_t height);
    void (*drawText)(PanelHandle panel, const char *text, int32_t color, int32_t x, int32_t y);

    /* Stored by the module after creating a panel: the host's lookup, which
     * the toolkit uses to reach further host services. */
    GlobalLookup globalLookup;
} PanelServices;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TINTARO_CORE_PANEL_ABI_H */
