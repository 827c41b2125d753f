#version 400 core

in vec4 v_Color;
in vec2 v_Texcoord;
in vec3 v_Normal;
in vec4 v_SunDirection;
in float v_ColorMul;

out vec4 color;

uniform sampler2D u_Albedo;

void main() {
    // Tint the texture slightly with the vertex colors.
    color = vec4(1.0);
    color *= texture(u_Albedo, v_Texcoord);
    color *= v_Color;
    color *= clamp(dot(normalize(v_Normal), normalize(v_SunDirection.xyz)), 0.0, 1.0);
    color *= v_ColorMul;
}
