// The shader library: program sources (kept byte for byte as the show has
// always shipped them, tabs and runs of blanks included), creation, release
// and uniform setters.
#include "render/shader_holder.h"

#include <cstring>

#include "engine/orbisane.h"
#include "gl/draw_es3.h"
#include "gl/programs.h"
#include "platform/platform.h"
#include "render/render_messages.h"

// The one holder the passes draw with; its thirteen pointers stay null until init() fills them, in
// the order of kPrograms below.
ShaderHolder g_shaderHolder;

namespace {

// ---------------------------------------------------------------------------
// >>sources: GLSL 1.10 with the fixed-function built-ins for the desktop back
// end; each is passed to the driver as one null-terminated string. Beside
// each, its GLSL ES 3.00 twin for the ES 3 back end (kEs...): the same
// arithmetic on the same uniforms, reading the drawing layer's attributes
// (gl/draw_es3.h) where the desktop reads the fixed-function built-ins, so a
// change to one is made to the other on the spot. ftransform() is the
// layer's gx_ModelViewProjectionMatrix times the vertex; a uniform is
// declared without a precision so that cacheDeclaredUniforms reads it.
// ---------------------------------------------------------------------------

#define ES_VERTEX_HEAD                                    \
    "#version 300 es\n"                                   \
    "uniform mat4 gx_ModelViewProjectionMatrix;"          \
    "in vec4 gx_Vertex;in vec2 gx_MultiTexCoord0;"
// Spliced between two literals as in "gl_Position = " ES_FTRANSFORM ";", so each ES vertex source
// is still a single literal built at compile time.
#define ES_FTRANSFORM "gx_ModelViewProjectionMatrix * gx_Vertex"
// "#version 300 es" must end its own line, which is why that literal ends in \n while the rest can
// share one line. The head declares fragColour, which the twins write where the desktop writes
// gl_FragColor, and adds GX_ES3_AT_CENTRE, which supplies the atCentre() that the glow and edge
// twins call.
#define ES_FRAGMENT_HEAD                                  \
    "#version 300 es\n"                                   \
    "precision highp float;precision highp sampler2D;"    \
    "out vec4 fragColour;uniform vec2 gx_PixelShift;\n"   \
    GX_ES3_AT_CENTRE

// Precomputes the five horizontal tap positions at -2, -1, 0, +1 and +2 times xoff, so the
// fragment stage only samples. With xoff = 1/512 on a 512-wide texture, pos0 lies two texels to
// the left of the pixel's own coordinate.
const char* const kVertexBlurX =
    "varying vec2 pos0;varying vec2 pos1;varying vec2 pos2;varying vec2 pos3;"
    "varying vec2 pos4;uniform float xoff;void main(void) {   vec2 DX = vec2(xoff,0.0);"
    "   vec2 DX2 = vec2(2.0*xoff,0.0);   pos0 = gl_MultiTexCoord0.st-DX2;"
    "   pos1 = gl_MultiTexCoord0.st-DX;   pos2 = gl_MultiTexCoord0.st;"
    "   pos3 = gl_MultiTexCoord0.st+DX;   pos4 = gl_MultiTexCoord0.st+DX2;"
    "   gl_Position = ftransform();}";
// gx_MultiTexCoord0 is already a vec2 here, so the desktop's .st falls away.
const char* const kEsVertexBlurX =
    ES_VERTEX_HEAD
    "out vec2 pos0;out vec2 pos1;out vec2 pos2;out vec2 pos3;"
    "out vec2 pos4;uniform float xoff;void main(void) {   vec2 DX = vec2(xoff,0.0);"
    "   vec2 DX2 = vec2(2.0*xoff,0.0);   pos0 = gx_MultiTexCoord0-DX2;"
    "   pos1 = gx_MultiTexCoord0-DX;   pos2 = gx_MultiTexCoord0;"
    "   pos3 = gx_MultiTexCoord0+DX;   pos4 = gx_MultiTexCoord0+DX2;"
    "   gl_Position = " ES_FTRANSFORM ";}";

// The same five taps, stepped along y by yoff.
const char* const kVertexBlurY =
    "varying vec2 pos0;varying vec2 pos1;varying vec2 pos2;varying vec2 pos3;"
    "varying vec2 pos4;uniform float yoff;void main(void) {   vec2 DX = vec2(0.0, yoff);"
    "   vec2 DX2 = vec2(0.0, 2.0*yoff);   pos0 = gl_MultiTexCoord0.st-DX2;"
    "   pos1 = gl_MultiTexCoord0.st-DX;   pos2 = gl_MultiTexCoord0.st;"
    "   pos3 = gl_MultiTexCoord0.st+DX;   pos4 = gl_MultiTexCoord0.st+DX2;"
    "   gl_Position = ftransform();}";
const char* const kEsVertexBlurY =
    ES_VERTEX_HEAD
    "out vec2 pos0;out vec2 pos1;out vec2 pos2;out vec2 pos3;"
    "out vec2 pos4;uniform float yoff;void main(void) {   vec2 DX = vec2(0.0, yoff);"
    "   vec2 DX2 = vec2(0.0, 2.0*yoff);   pos0 = gx_MultiTexCoord0-DX2;"
    "   pos1 = gx_MultiTexCoord0-DX;   pos2 = gx_MultiTexCoord0;"
    "   pos3 = gx_MultiTexCoord0+DX;   pos4 = gx_MultiTexCoord0+DX2;"
    "   gl_Position = " ES_FTRANSFORM ";}";

// Weights 0.1, 0.25, 0.5, 0.25, 0.1. A flat area of value 0.5 with alpha 1 therefore comes out at
// 0.6, so each pass also brightens before alpha scales the sum.
const char* const kFragmentBlurWide =
    "uniform sampler2D tex;varying vec2 pos0;varying vec2 pos1;varying vec2 pos2;"
    "varying vec2 pos3;varying vec2 pos4;uniform float alpha;void main(){   vec4 col = vec4(0,0,0,0);"
    "   col+=texture2D(tex, pos0)*0.1;   col+=texture2D(tex, pos1)*0.25;"
    "   col+=texture2D(tex, pos2)*0.5;   col+=texture2D(tex, pos3)*0.25;"
    "   col+=texture2D(tex, pos4)*0.1;   gl_FragColor = col*alpha;"
    "}";
// The same taps and weights, read with texture() where the desktop uses texture2D().
const char* const kEsFragmentBlurWide =
    ES_FRAGMENT_HEAD
    "uniform sampler2D tex;in vec2 pos0;in vec2 pos1;in vec2 pos2;"
    "in vec2 pos3;in vec2 pos4;uniform float alpha;void main(){   vec4 col = vec4(0,0,0,0);"
    "   col+=texture(tex, pos0)*0.1;   col+=texture(tex, pos1)*0.25;"
    "   col+=texture(tex, pos2)*0.5;   col+=texture(tex, pos3)*0.25;"
    "   col+=texture(tex, pos4)*0.1;   fragColour = col*alpha;"
    "}";

// Weights 0.1, 0.2, 0.4, 0.2, 0.1. A flat area keeps its value, so only alpha changes its level:
// 0.5 at alpha 0.8 gives 0.4.
const char* const kFragmentBlurNarrow =
    "uniform sampler2D tex;varying vec2 pos0;varying vec2 pos1;varying vec2 pos2;"
    "varying vec2 pos3;varying vec2 pos4;uniform float alpha;void main(){   vec4 col = vec4(0,0,0,0);"
    "   col+=texture2D(tex, pos0)*0.1;   col+=texture2D(tex, pos1)*0.2;"
    "   col+=texture2D(tex, pos2)*0.4;   col+=texture2D(tex, pos3)*0.2;"
    "   col+=texture2D(tex, pos4)*0.1;   gl_FragColor = col*alpha;"
    "}";
const char* const kEsFragmentBlurNarrow =
    ES_FRAGMENT_HEAD
    "uniform sampler2D tex;in vec2 pos0;in vec2 pos1;in vec2 pos2;"
    "in vec2 pos3;in vec2 pos4;uniform float alpha;void main(){   vec4 col = vec4(0,0,0,0);"
    "   col+=texture(tex, pos0)*0.1;   col+=texture(tex, pos1)*0.2;"
    "   col+=texture(tex, pos2)*0.4;   col+=texture(tex, pos3)*0.2;"
    "   col+=texture(tex, pos4)*0.1;   fragColour = col*alpha;"
    "}";

// Hands the first texture coordinate to the fragment stage as coord, the name the
// single-coordinate fragment sources read.
const char* const kVertexCoord1 =
    "varying vec2 coord;void main(void) {   coord = gl_MultiTexCoord0.xy;"
    "   gl_Position = ftransform();}";

const char* const kVertexCoord2 =
    "varying vec2 coord;void main(void) {   gl_Position = ftransform();"
    "   coord = gl_MultiTexCoord0.xy;}";
// The twin of both: they differ only in the order of their two statements.
const char* const kEsVertexCoord =
    ES_VERTEX_HEAD
    "out vec2 coord;void main(void) {   coord = gx_MultiTexCoord0;"
    "   gl_Position = " ES_FTRANSFORM ";}";

const char* const kFragmentDarken =
    "uniform sampler2D tex;uniform float alpha;varying vec2 coord;"
    "void main()\t\t{   vec4 c = texture2D(tex, coord); \tgl_FragColor = c*c*alpha;"
    " }";
const char* const kEsFragmentDarken =
    ES_FRAGMENT_HEAD
    "uniform sampler2D tex;uniform float alpha;in vec2 coord;"
    "void main()\t\t{   vec4 c = texture(tex, coord); \tfragColour = c*c*alpha;"
    " }";

// Adds the glow texture, scaled by glow_amount, to the capture at the same coordinate. With norm
// 0.6, glow 0.5 and an amount of 0.8, the result is 1.0; the shader itself does not limit the sum.
const char* const kFragmentGlow =
    "uniform sampler2D texunit0;uniform sampler2D texunit1;uniform float glow_amount;"
    "varying vec2 coord;void main(){\tvec4 norm = texture2D(texunit0, coord);"
    "\tvec4 glow = texture2D(texunit1, coord)*glow_amount;\tgl_FragColor = norm+glow;"
    "}";
// Both textures are read at atCentre(coord) rather than at coord; the sum is the same as on the
// desktop.
const char* const kEsFragmentGlow =
    ES_FRAGMENT_HEAD
    "uniform sampler2D texunit0;uniform sampler2D texunit1;uniform float glow_amount;"
    "in vec2 coord;void main(){\tvec2 at = atCentre(coord);\tvec4 norm = texture(texunit0, at);"
    "\tvec4 glow = texture(texunit1, at)*glow_amount;\tfragColour = norm+glow;"
    "}";

// Passes the coordinate through the built-in gl_TexCoord[0], which kFragmentEdge reads.
const char* const kVertexLap =
    "varying vec2 Tex_coord;void main(void) {   gl_Position = ftransform();"
    "   gl_TexCoord[0] = gl_MultiTexCoord0;}";
// ES has no gl_TexCoord array, so the coordinate travels in texCoord0, which the edge twin
// declares as its input.
const char* const kEsVertexLap =
    ES_VERTEX_HEAD
    "out vec2 texCoord0;void main(void) {   gl_Position = " ES_FTRANSFORM ";"
    "   texCoord0 = gx_MultiTexCoord0;}";

// A 3x3 Sobel filter with a fixed step of 1/512, one texel of a 512-wide texture. sobelX subtracts
// the right column from the left with weights 1, 2, 1, and sobelY subtracts the bottom row from
// the top the same way. val adds the squared gradients of r, g and b. A red-only edge with the
// left column at 1 and the right at 0 gives sobelX.r = 4, sobelY.r = 0 and val = 16, written to r,
// g and b with alpha 0.
const char* const kFragmentEdge =
    "\tuniform sampler2D tex;\tconst float off = 1.0 / 512.0;\tvoid main()\t{\tvec4 s00 = texture2D(tex, gl_TexCoord[0].xy + vec2(-off, -off));"
    "\tvec4 s01 = texture2D(tex, gl_TexCoord[0].xy + vec2( 0, -off));"
    "\tvec4 s02 = texture2D(tex, gl_TexCoord[0].xy + vec2( off, -off));"
    "\tvec4 s10 = texture2D(tex, gl_TexCoord[0].xy + vec2(-off, 0));"
    "\tvec4 s12 = texture2D(tex, gl_TexCoord[0].xy + vec2( off, 0));"
    "\tvec4 s20 = texture2D(tex, gl_TexCoord[0].xy + vec2(-off, off));"
    "\tvec4 s21 = texture2D(tex, gl_TexCoord[0].xy + vec2( 0, off));"
    "\tvec4 s22 = texture2D(tex, gl_TexCoord[0].xy + vec2( off, off));"
    "\tvec4 sobelX = s00 + 2.0 * s10 + s20 - s02 - 2.0 * s12 - s22;"
    "\tvec4 sobelY = s00 + 2.0 * s01 + s02 - s20 - 2.0 * s21 - s22;"
    "\tvec4 edgeSqr = vec4(sobelX * sobelX +  sobelY * sobelY);\tfloat val = (edgeSqr.x+edgeSqr.y+edgeSqr.z)/1.0;"
    "\tgl_FragColor = vec4(val,val,val,0);}";
// atCentre is applied once to the incoming coordinate, and all eight offsets are added to that
// result.
const char* const kEsFragmentEdge =
    ES_FRAGMENT_HEAD
    "\tuniform sampler2D tex;\tin vec2 texCoord0;\tconst float off = 1.0 / 512.0;\tvoid main()\t{\tvec2 at = atCentre(texCoord0);\tvec4 s00 = texture(tex, at + vec2(-off, -off));"
    "\tvec4 s01 = texture(tex, at + vec2( 0, -off));"
    "\tvec4 s02 = texture(tex, at + vec2( off, -off));"
    "\tvec4 s10 = texture(tex, at + vec2(-off, 0));"
    "\tvec4 s12 = texture(tex, at + vec2( off, 0));"
    "\tvec4 s20 = texture(tex, at + vec2(-off, off));"
    "\tvec4 s21 = texture(tex, at + vec2( 0, off));"
    "\tvec4 s22 = texture(tex, at + vec2( off, off));"
    "\tvec4 sobelX = s00 + 2.0 * s10 + s20 - s02 - 2.0 * s12 - s22;"
    "\tvec4 sobelY = s00 + 2.0 * s01 + s02 - s20 - 2.0 * s21 - s22;"
    "\tvec4 edgeSqr = vec4(sobelX * sobelX +  sobelY * sobelY);\tfloat val = (edgeSqr.x+edgeSqr.y+edgeSqr.z)/1.0;"
    "\tfragColour = vec4(val,val,val,0);}";

// Uses texunit1's red and green as an offset, scales it by displace_amount and samples texunit0
// there. An offset of (0.5, 0.25) at an amount of 0.1 shifts the read by (0.05, 0.025) in texture
// coordinates; the colour is then scaled by alpha.
const char* const kFragmentDisplace =
    "uniform sampler2D texunit0;uniform sampler2D texunit1;uniform float displace_amount;"
    "uniform float alpha;varying vec2 coord;void main(){   vec2 offs = texture2D(texunit1, coord).xy;"
    "   vec4 col = texture2D(texunit0, coord+offs*displace_amount);"
    "   col *= alpha;    gl_FragColor = col;}";
const char* const kEsFragmentDisplace =
    ES_FRAGMENT_HEAD
    "uniform sampler2D texunit0;uniform sampler2D texunit1;uniform float displace_amount;"
    "uniform float alpha;in vec2 coord;void main(){   vec2 offs = texture(texunit1, coord).xy;"
    "   vec4 col = texture(texunit0, coord+offs*displace_amount);"
    "   col *= alpha;    fragColour = col;}";

// Blends each of r, g and b from c toward 1 - c by invert_amount: 0 keeps the colour, 1 inverts it
// and 0.5 gives 0.5 everywhere. For c = 0.2 at 0.25 the result is 0.15 + 0.2 = 0.35. The alpha
// channel is not inverted, only scaled by alpha with the rest.
const char* const kFragmentInvert =
    "uniform sampler2D texunit0;uniform float invert_amount ;uniform float alpha;"
    "varying vec2 coord;void main(){   vec4 col = texture2D(texunit0, coord);"
    "   col.x = col.x * (1.0-invert_amount) + (1.0-col.x) * invert_amount;"
    "    col.y = col.y * (1.0-invert_amount) + (1.0-col.y) * invert_amount;"
    "    col.z = col.z * (1.0-invert_amount) + (1.0-col.z) * invert_amount;"
    "    col *= alpha;    gl_FragColor = col;}";
const char* const kEsFragmentInvert =
    ES_FRAGMENT_HEAD
    "uniform sampler2D texunit0;uniform float invert_amount ;uniform float alpha;"
    "in vec2 coord;void main(){   vec4 col = texture(texunit0, coord);"
    "   col.x = col.x * (1.0-invert_amount) + (1.0-col.x) * invert_amount;"
    "    col.y = col.y * (1.0-invert_amount) + (1.0-col.y) * invert_amount;"
    "    col.z = col.z * (1.0-invert_amount) + (1.0-col.z) * invert_amount;"
    "    col *= alpha;    fragColour = col;}";

// Compares the mean of r, g and b with threshold. (0.3, 0.6, 0.3) has a mean of 0.4, which gives
// opaque black at a threshold of 0.5. A mean equal to the threshold goes to opaque white.
const char* const kFragmentThreshold =
    "uniform sampler2D tex;uniform float threshold;varying vec2 coord;"
    "void main()\t\t{   vec4 c = texture2D(tex, coord);    if( (c.x+c.y+c.z)/3.0 < threshold ) \t gl_FragColor = vec4(0,0,0,1);"
    " \telse \t gl_FragColor = vec4(1,1,1,1); }";
const char* const kEsFragmentThreshold =
    ES_FRAGMENT_HEAD
    "uniform sampler2D tex;uniform float threshold;in vec2 coord;"
    "void main()\t\t{   vec4 c = texture(tex, coord);    if( (c.x+c.y+c.z)/3.0 < threshold ) \t fragColour = vec4(0,0,0,1);"
    " \telse \t fragColour = vec4(1,1,1,1); }";

// Works out the eye-space position and normal, plus the products of light 0 and the front
// material, from the fixed-function state, and passes the texture coordinate on as coord.
const char* const kVertexLightTex =
    "varying vec4 diffuse,ambientGlobal,ambient;varying vec3 normal,lightDir,halfVector;"
    "varying vec4 epos;varying float dist;varying vec2 coord;void main(){      vec3 aux;"
    "   coord = gl_MultiTexCoord0.xy;   normal = normalize(gl_NormalMatrix * gl_Normal);"
    "   epos = gl_ModelViewMatrix * gl_Vertex;   aux = vec3(gl_LightSource[0].position-epos);"
    "   lightDir = normalize(aux);   dist = length(aux);   halfVector = normalize(gl_LightSource[0].halfVector.xyz);"
    "   diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;"
    "   ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient;"
    "   ambientGlobal = gl_LightModel.ambient * gl_FrontMaterial.ambient;"
    "   gl_Position = ftransform();}";

// light0() sums the material's emission, the light's ambient term and the attenuated ambient,
// diffuse and specular terms; the result tints the texture. Since L is normalised, dist is 1 and
// atten equals 1 / (constant + linear + quadratic). The specular exponent is 0.3 times the
// material's shininess.
const char* const kFragmentLightTex =
    "varying vec4 diffuse,ambientGlobal, ambient;varying vec3 normal,lightDir,halfVector;"
    "varying vec4 epos;varying float dist;varying vec2 coord;uniform sampler2D tex;"
    "vec4 light0 () { vec4 color; vec3 L = normalize(gl_LightSource[0].position.xyz - epos.xyz);"
    "  vec3 E = normalize(-epos.xyz); vec3 R = normalize(-reflect(L,normal));"
    "  float dist = length(L); float atten = 1.0 / (gl_LightSource[0].constantAttenuation +               gl_LightSource[0].linearAttenuation * dist +               gl_LightSource[0].quadraticAttenuation * dist * dist);"
    " vec4 Iamb = gl_LightSource[0].ambient*gl_FrontMaterial.ambient;"
    " vec4 Idiff = (gl_LightSource[0].diffuse * max(dot(normal,L), 0.0))*gl_FrontMaterial.diffuse;"
    " vec4 Ispec = gl_FrontMaterial.specular * pow(max(dot(R,E),0.0),0.3*gl_FrontMaterial.shininess);"
    "  color = gl_FrontMaterial.emission+Iamb+atten*(gl_FrontMaterial.ambient + Idiff + Ispec);"
    " return color; } void main (void) { gl_FragColor = (light0())*texture2D(tex, coord);"
    " }";

// The same vertex work as kVertexLightTex, without the texture coordinate.
const char* const kVertexLight =
    "varying vec4 diffuse,ambientGlobal,ambient;varying vec3 normal,lightDir,halfVector;"
    "varying vec4 epos;varying float dist;void main(){      vec3 aux;"
    "   normal = normalize(gl_NormalMatrix * gl_Normal);   epos = gl_ModelViewMatrix * gl_Vertex;"
    "   aux = vec3(gl_LightSource[0].position-epos);   lightDir = normalize(aux);"
    "   dist = length(aux);   halfVector = normalize(gl_LightSource[0].halfVector.xyz);"
    "   diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;"
    "   ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient;"
    "   ambientGlobal = gl_LightModel.ambient * gl_FrontMaterial.ambient;"
    "   gl_Position = ftransform();}";

// The same light0() sum, multiplied by ambientGlobal (the global ambient times the material
// ambient, from the vertex stage) in place of a texture.
const char* const kFragmentLightAmbient =
    "varying vec4 diffuse,ambientGlobal, ambient;varying vec3 normal,lightDir,halfVector;"
    "varying vec4 epos;varying float dist;vec4 light0 () { vec4 color;"
    " vec3 L = normalize(gl_LightSource[0].position.xyz - epos.xyz);"
    "  vec3 E = normalize(-epos.xyz); vec3 R = normalize(-reflect(L,normal));"
    "  float dist = length(L); float atten = 1.0 / (gl_LightSource[0].constantAttenuation +               gl_LightSource[0].linearAttenuation * dist +               gl_LightSource[0].quadraticAttenuation * dist * dist);"
    " vec4 Iamb = gl_LightSource[0].ambient*gl_FrontMaterial.ambient;"
    " vec4 Idiff = (gl_LightSource[0].diffuse * max(dot(normal,L), 0.0))*gl_FrontMaterial.diffuse;"
    " vec4 Ispec = gl_FrontMaterial.specular * pow(max(dot(R,E),0.0),0.3*gl_FrontMaterial.shininess);"
    "  color = gl_FrontMaterial.emission+Iamb+atten*(gl_FrontMaterial.ambient + Idiff + Ispec);"
    " return color; } void main (void) { gl_FragColor = (light0())*ambientGlobal;"
    " }";
// The two lighting programs are built but never drawn with, and ES has no
// lighting state for them to read: their twins only compile and link (the
// texture as it is, and black), standing in until a scene draws with them.
const char* const kEsFragmentLightTex =
    ES_FRAGMENT_HEAD
    "in vec2 coord;uniform sampler2D tex;void main (void) { fragColour = texture(tex, coord); }";
const char* const kEsFragmentLightAmbient =
    ES_FRAGMENT_HEAD
    "void main (void) { fragColour = vec4(0.0, 0.0, 0.0, 1.0); }";

// smoothstep(value, value2, gradient.r) gives each pixel a fade between 0 and 1, and mix() moves
// it from the texture toward transparent white. With value 0.2 and value2 0.4, a red of 0.3 gives
// t = 0.5 and a smoothstep of 0.5, so the pixel is halfway. A red of 0.1 keeps the texture, and
// 0.4 or above is fully (1,1,1,0).
const char* const kFragmentGradientFade =
    "uniform sampler2D tex;uniform sampler2D gradient;uniform float value;"
    "uniform float value2;varying vec2 coord;void main()\t\t{   vec4 actc = texture2D(tex, coord);"
    "    vec4 gradientcolor = texture2D(gradient, coord);    vec4 empty = vec4(1,1,1,0);"
    "\tfloat liuku = smoothstep(value, value2, gradientcolor.r);\tgl_FragColor = mix(actc, empty, liuku);"
    "}";
const char* const kEsFragmentGradientFade =
    ES_FRAGMENT_HEAD
    "uniform sampler2D tex;uniform sampler2D gradient;uniform float value;"
    "uniform float value2;in vec2 coord;void main()\t\t{   vec4 actc = texture(tex, coord);"
    "    vec4 gradientcolor = texture(gradient, coord);    vec4 empty = vec4(1,1,1,0);"
    "\tfloat liuku = smoothstep(value, value2, gradientcolor.r);\tfragColour = mix(actc, empty, liuku);"
    "}";

#undef ES_VERTEX_HEAD
#undef ES_FTRANSFORM
#undef ES_FRAGMENT_HEAD

// One row per program: the holder field that receives it, its name for logs and boxes, and the
// desktop and ES source pairs, so init() and deinit() loop over rows instead of naming each field.
struct ProgramSpec {
    ShaderProgram* ShaderHolder::*member;
    const char* name;
    const char* vertexSource;
    const char* fragmentSource;
    const char* esVertexSource;  // the ES 3 back end's twins
    const char* esFragmentSource;
};

// Creation order, which is also the release order.
const ProgramSpec kPrograms[] = {
    {&ShaderHolder::blurx, "blurx", kVertexBlurX, kFragmentBlurWide, kEsVertexBlurX, kEsFragmentBlurWide},
    {&ShaderHolder::blury, "blury", kVertexBlurY, kFragmentBlurWide, kEsVertexBlurY, kEsFragmentBlurWide},
    {&ShaderHolder::blur2x, "blur2x", kVertexBlurX, kFragmentBlurNarrow, kEsVertexBlurX, kEsFragmentBlurNarrow},
    {&ShaderHolder::blur2y, "blur2y", kVertexBlurY, kFragmentBlurNarrow, kEsVertexBlurY, kEsFragmentBlurNarrow},
    {&ShaderHolder::darken, "darken", kVertexCoord2, kFragmentDarken, kEsVertexCoord, kEsFragmentDarken},
    {&ShaderHolder::glowc, "glowc", kVertexCoord1, kFragmentGlow, kEsVertexCoord, kEsFragmentGlow},
    {&ShaderHolder::lap, "lap", kVertexLap, kFragmentEdge, kEsVertexLap, kEsFragmentEdge},
    {&ShaderHolder::displace, "displace", kVertexCoord1, kFragmentDisplace, kEsVertexCoord, kEsFragmentDisplace},
    {&ShaderHolder::invert, "invert", kVertexCoord1, kFragmentInvert, kEsVertexCoord, kEsFragmentInvert},
    {&ShaderHolder::blackwhite, "blackwhite", kVertexCoord2, kFragmentThreshold, kEsVertexCoord,
     kEsFragmentThreshold},
    {&ShaderHolder::lightpoint, "lightpoint", kVertexLightTex, kFragmentLightTex, kEsVertexCoord,
     kEsFragmentLightTex},
    {&ShaderHolder::lightambientpoint, "lightambientpoint", kVertexLight, kFragmentLightAmbient, kEsVertexCoord,
     kEsFragmentLightAmbient},
    {&ShaderHolder::gradientfade, "gradientfade", kVertexCoord2, kFragmentGradientFade, kEsVertexCoord,
     kEsFragmentGradientFade},
};

// ASCII identifier characters. They are used both to reject "uniform" when it ends a longer word
// and to read the type and names that follow it.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A shader's non-empty compile log, in a box captioned with its program's
// name; start-up goes on whatever the driver said: the box has told why.
void showCompileLog(const char* log, const char* caption) {
    // The box belongs to the engine's window and is kept on top with a single OK button; the
    // program's name is its caption.
    platformMessageBox(orbGetHWND(), log, caption, kBoxOk | kBoxTopmost);
}

// A program's non-empty link log is not boxed but logged, since a failed link
// leaves nothing else to tell why the picture is wrong.
void logLinkLog(const char* log, const char* name) { orbMsg(render_text::kLinkLog, name, log); }

}  // namespace

// ---------------------------------------------------------------------------
// >>program
// ---------------------------------------------------------------------------

void ShaderProgram::create(const char* programName, const char* fragmentSource,
                           const char* vertexSource) {
    // Only the pointer is kept, so the name must outlive the program; the names in kPrograms are
    // string literals.
    name = programName;
    GxProgramLogs logs;
    logs.onCompileLog = showCompileLog;
    logs.onLinkLog = logLinkLog;
    logs.name = name;
    // The vertex source goes first here, whereas create() takes the fragment source first.
    const GxBuiltProgram built = gxMakeProgram(vertexSource, fragmentSource, logs);
    vertexShader = built.vertex;
    fragmentShader = built.fragment;
    program = built.program;
    // Resets the count, so a create() on a used record refills the cache from the start instead of
    // appending after old slots.
    uniformSlotCount = 0;
    // The vertex source is read first. A name declared in both sources keeps the slot it got
    // there.
    cacheDeclaredUniforms(vertexSource);
    cacheDeclaredUniforms(fragmentSource);
    // Each program is left current after creation; the holder's init() clears this once all are
    // built.
    use();
}

// Reads the `uniform TYPE NAME[, NAME...];` declarations of a GLSL 1.10 source
// and keeps each new name with its location. Names that do not fit a slot are
// simply not cached: their setters ask the driver as before.
void ShaderProgram::cacheDeclaredUniforms(const char* source) {
    static const char kKeyword[] = "uniform";
    // 7: sizeof counts the terminating null of kKeyword.
    const size_t keywordLength = sizeof kKeyword - 1;
    // A null source leaves the loop at once, adding nothing to the cache.
    for (const char* p = source; p && *p; ++p) {
        // Skips unless "uniform" starts here, is not the tail of a longer name and is followed by
        // a blank. "uniform float xoff;" matches; a word such as "uniforms" does not.
        if (std::strncmp(p, kKeyword, keywordLength) != 0 || (p > source && isNameChar(p[-1])) ||
            !isBlank(p[keywordLength])) {
            continue;
        }
        // Steps over the keyword, the blanks and the one type word, leaving p on the first name.
        p += keywordLength;
        while (isBlank(*p)) ++p;
        while (isNameChar(*p)) ++p;  // the type
        // Reads comma-separated names up to the ';' that ends the declaration, or up to the end of
        // the text.
        while (*p && *p != ';') {
            while (isBlank(*p) || *p == ',') ++p;
            const char* begin = p;
            while (isNameChar(*p)) ++p;
            // A name needs length + 1 bytes, so up to 31 characters fit the 32-byte slot. The slot
            // is zeroed first, so the memcpy leaves a terminated string.
            const size_t length = static_cast<size_t>(p - begin);
            if (length > 0 && length < sizeof(UniformSlot::name) && uniformSlotCount < kMaxCachedUniforms) {
                UniformSlot slot{};
                std::memcpy(slot.name, begin, length);
                bool known = false;
                // A name already cached from either source is not added again. "uniform sampler2D
                // texunit0;uniform sampler2D texunit1;" yields two slots.
                for (int i = 0; i < uniformSlotCount; ++i) known = known || std::strcmp(uniformSlots[i].name, slot.name) == 0;
                if (!known) {
                    slot.location = gxUniformLocation(program, slot.name);
                    uniformSlots[uniformSlotCount++] = slot;
                }
            }
            // Skip an array size or anything else up to the next name.
            while (*p && *p != ',' && *p != ';') ++p;
        }
        // p now rests on ';' or on the terminator. On the terminator the loop must stop, because
        // the for's ++p would step past the end; on ';' it steps to the next character.
        if (!*p) break;
    }
}

// The three handles are put back into the same shape that gxMakeProgram returned.
void ShaderProgram::release() { gxDeleteProgram(GxBuiltProgram{vertexShader, fragmentShader, program}); }

void ShaderProgram::use() { gxUseProgram(program); }

// Selects the empty program, whichever record it is called on; the same call as
// ShaderHolder::unuse.
void ShaderProgram::unuse() { gxUseProgram(GxProgram{}); }

int ShaderProgram::getUniformLocation(const char* uniform) {
    // Asks the driver on every call; locationOf uses this only for names the cache does not hold.
    const int location = gxUniformLocation(program, uniform);
    if (location == -1) orbMsg(render_text::kUniformNotFound, uniform, name);
    return location;
}

int ShaderProgram::locationOf(const char* uniform) {
    // A linear search with strcmp over at most eight slots. A cached -1 is logged on each lookup,
    // so a declared but inactive uniform is reported as often as a misspelt name.
    for (int i = 0; i < uniformSlotCount; ++i) {
        if (std::strcmp(uniformSlots[i].name, uniform) != 0) continue;
        if (uniformSlots[i].location == -1) orbMsg(render_text::kUniformNotFound, uniform, name);
        return uniformSlots[i].location;
    }
    return getUniformLocation(uniform);
}

bool ShaderProgram::setUniform1f(const char* uniform, float value) {
    const int location = locationOf(uniform);
    // On -1 nothing is sent to the driver, and the caller learns of it only from the return value
    // and the log line.
    if (location == -1) return false;
    gxUniform1f(location, value);
    return true;
}

bool ShaderProgram::setUniform1i(const char* uniform, int value) {
    // The integer setter follows the same path, through the cache and then the driver.
    const int location = locationOf(uniform);
    if (location == -1) return false;
    gxUniform1i(location, value);
    return true;
}

// ---------------------------------------------------------------------------
// >>holder
// ---------------------------------------------------------------------------

void ShaderHolder::init() {
    // Passed through "%s", so the message text is never read as a format.
    orbMsg("%s", render_text::kShadersInitializing);
    // The back end is read once for the whole loop. Each row uses either both desktop sources or
    // both ES twins, never a mix.
    const bool es3 = gxSelected() == GxBackEnd::es3;
    for (const ProgramSpec& spec : kPrograms) {
        ShaderProgram* program = new ShaderProgram;
        // The pointer is stored before create() runs, so the holder owns the record from here on
        // and deinit() deletes it.
        this->*spec.member = program;
        if (es3)
            program->create(spec.name, spec.esFragmentSource, spec.esVertexSource);
        else
            program->create(spec.name, spec.fragmentSource, spec.vertexSource);
    }
    // Every create() left its own program current; this leaves none current.
    unuse();
    // Set only once all thirteen exist; deinit() does nothing while it is false.
    initialised = true;
    orbMsg("%s", render_text::kShadersCreated);
}

void ShaderHolder::deinit() {
    if (!initialised) return;
    for (const ProgramSpec& spec : kPrograms) {
        // Emptied as it goes, so a second deinit cannot free a record twice.
        ShaderProgram*& program = this->*spec.member;
        // Skips a slot that was never filled or was emptied by an earlier deinit().
        if (program == nullptr) continue;
        // The GL objects are deleted before the record that holds their handles.
        program->release();
        delete program;
        program = nullptr;
    }
    orbMsg("%s", render_text::kShadersReleased);
}

// The same empty-program selection as ShaderProgram::unuse.
void ShaderHolder::unuse() { gxUseProgram(GxProgram{}); }
