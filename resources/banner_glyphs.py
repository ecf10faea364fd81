"""Glyphs of the window names on the title banners: one alpha map per
character and pixel size (a size x size cell, baseline at 0.88 of the
size, one byte per pixel, zlib then base64). Made once from the Noto Sans
CJK SC font (SIL Open Font License; regular at 13 and 26 pixels, bold at
16 and 32, and the about banner's line regular at 14 and 28) by
tools/render_glyphs.cpp, so the artwork builds without a
font rasteriser. A new banner text needs its characters added here."""

import base64
import zlib

GLYPHS = {
    (13, "会"): (
        "eNpjYACCKf/bGKCAcfL/pX8KIWzJ3f/rGZL+LJZgYGAvfPt/kra2dsH/L4281f+3n/8PAg9m/K7jCIdpZVBmZjBHAFbm/wgg"
        "DpRmOX6Zh3eCKkRt/1slBuYNd0HijNX/Ewzdoqt/H2ViYIgDK/9279jXEgYGueYYRw1+oJKSJgYAXE0/1g=="
    ),
    (13, "名"): (
        "eNpjYGBg3PDbTVtbW5YBCBgn/QeD1+wMDELrvrsDhbS+VjIwKL182dzEyCBw9RRQgqFMPOrXErlLj8BagMD7189j4lC27a7/"
        "p42BxnEwGPVd+w8F+gz2p+repoPk5YEcIHiMwmkCatB2g3LgeoDgQDiIlLquwQAA1Gw7ng=="
    ),
    (13, "客"): (
        "eNpjUweC0P9RIIpN+z8CqGv/l2ZceF2AnZ1d/b86AwNTP1j4nTADA4PuwY+/sxh8f+QD2Yx7Nssk/9nzt4oBBFgZRCve/fva"
        "qwtkaxdv+/GiWij+7P+nG2PLb22CGrxihzVQ7r+FtLS02n9nkCbt//JAkhvGgQAwR2G3PlCZ8nYDBgYAowtJLQ=="
    ),
    (13, "常"): (
        "eNpjYNi1h0H4vznDyVNMDIzygf9dDP8HhPz3l2fm/o8A8tz/TZghQAPEsYaKe/+XZ2Bg/28NFNf/r8zAAOJAAIjDrg4E/7OB"
        "BC8Dgz7csGAQR5qB4b8/A8N3BIeF8QeCc/L/FxUGBhZxJgaGy04iChwMDAD3jUUf"
    ),
    (13, "接"): (
        "eNpjEP+vrP8fAvQZgBw2jaMayjlzVdgWA0XypX4GMvQ+YGWQc/7vK8IwewnXqyQGBpCyxVA97UBOlK28/Pt+eXl5Abbo///L"
        "pS3/u0tLSwtt/fu/7BFU2WpT/f/KDFa/1RlK70IMYDj5uVrjaT2UI1r+7P8vaQYGUYf/KqqBc76defE8isHz5zGO8+emOzPw"
        "djyVAQD2C0+p"
    ),
    (13, "服"): (
        "eNpjOPz////w6/9BgJnhcD7D4/Dr6QwMzggOu3gIiANWli7848caBobDXfovw683aQMBE8PxPJAysAEeDJc6QDKnTjAY/eJm"
        "uAvWU/1Lsf4gA8MLb7Bpaxc9j2fg+KsD5hj9f8TKoP+XB8yx+X1HiKH4iITh65DrG9+tuHFes7XE79c1yet/m5klt9cCAIoc"
        "V+s="
    ),
    (13, "片"): (
        "eNpjYLhcz8Ag/9+cAQzwcP5DwWMg59pidwhwAHKeVTMgwM85ziBgA2LzIOlgUP1vDKKqwZy8T8xwDtO5TQxwTs5/RwTHdx7E"
        "zJKrQAIAqOUvSw=="
    ),
    (13, "用"): (
        "eNpj0P4PA+sZGLT/+5p7/U82N18H5kgziP83Z2CYDua46Tv/j9XXXw3mIOnRRVZm818EwfFDVpb4yNjY/X+CsfFaIGfiWgaE"
        "spvVCE7Qd1kQx9JYb81Kht5OBiDnu9nZv6/8GABWm0nW"
    ),
    (13, "系"): (
        "eNpj2Pz//7f/D+eW+igzMTAIirL1f9diMPFgAAO3fzkMQvcvgtkqr2bzK+y7rghis77/DwSHhETBMi5mM//0sAe9UQeyOePv"
        "/a+IyK5/fV+YgWEbUNGf/3f3rbi+joHBMaDEhe+/s4215n4+BgbT743c/52nffMB6jF7sZMJyGGc+NubQfbzDj4r+/+ODAzT"
        "vykwGLIynP11mp+BgcmaAQAhiz+7"
    ),
    (13, "统"): (
        "eNpjYNi5n4GBgeNdApBk0Pnnynf/PxhUM2zeaf7O0eTlSvtibdHU/0subWPofi3q+02Zoe/buz96GX9Xl/Z+3srAL/Swlfvn"
        "/6/njs/+48Cw4kfRXINZm8X/6yeJNPz//2whw+x5QA4Dg1eFFgMLw/5aIIeLgYEzYMlria9WQE5rcs6X31uzd51hFv2vP7HJ"
        "NVmI9cpzHQaGy///WoFcZCsMJJiUxBgAt09KwA=="
    ),
    (13, "置"): (
        "eNpjWPzv9z8w+nucgWHxWu3Ny7TXrtWeCuS0nj9//u7/C0ByEYNyPRCs/NMAogTV2oHgzC0Q2S7MwLDi/fufv96/fz+XAQg2"
        "rzAHgS3LwZzri0HgLoTz4TYIfIJw+kEkw3wI5+N9EPiMLpP9HwHyAU17V68="
    ),
    (13, "设"): (
        "eNpjiP3pzcBw/P///+sZgKD7szrDqQKGfjCHZQEv4/NAMEfe2FiSofADN0PXNjnR2f//1/f9j2FgcHj2rwioud6vUxsIdIQZ"
        "QBzt/2CwBcxhSLvPziDx2R3M4WC938m48iwjiLPkmrzt7/0fVUD23Pm/iUfj5v9DkkC26//eoA2/j2U8/rLUlYEtmyF/vR8j"
        "A2/BhSAAMyFBxg=="
    ),
    (13, "访"): (
        "eNpj8P0Xw8DAYPZflQEEGr6bm5tb/68zN5djYGCMD/wPAd06/v5WDAyFt8CK+v//383AUHUZzBFRng/ktIBUTQLJATnzNunr"
        "H50A5ewtZWA41ALmKCm8cGNgOFsK4tx9Ofu/OAPDvQQgZ/P/hbMuAa376sXAoPlvguPfWDFd7//KQJkYhokrGFX+/13KwAAA"
        "AFY8yQ=="
    ),
    (13, "话"): (
        "eNpj2HRJ0Hja3qf//56uZGAQubvTYPeMjv/WDCBgAhRhkP+vDyQFpaV5RPT1Pf+H6evLzv7/vzj7PwTMZ2A4XgxXhsnZD1Z1"
        "G8QpCdw/T19ffyKIc+LO70vtQLocyGF++z1wP4wT9dkeoYfFkoFhYbu2tnbpagYAFspDFw=="
    ),
    (13, "语"): (
        "eNpjWH9EoPs/BGgz8B04xsgg+s+agYkBCHgdhSESfgwK5uaSTPL91+SV/9sxTP7/v5iBYeF6Br7/ukBlx4vV1U8vUHf67ygB"
        "4kAN+z8bxGFQVAYBSbAyhtdgie0gTsus/8FAuh/Eufl/B5wj/SkXSZkKA8P+GKD+2h4GANC0SOM="
    ),
    (13, "转"): (
        "eNqT0N69QltOW3vrLm1ttv7/QLD5PxioM+j95GZgYND4rwYkGbIPHDeU1S/5ZaSvL8uwveq//XyIsvmC3yP+x4qzvklkYGBk"
        "CAAJTfcFkffYOUSY/9szSOjre/2pYGBg0vi/fDVDIueSq6wMNV/+/z/ZIv/+7j9bBgabaE2gMgb1W5+1QRaB9DAwCF18qQji"
        "PLYAiYmt42QAADojR2I="
    ),
    (16, "录"): (
        "eNpjYIADFjYQafwfATrR+E0gBS7JUPDmfxWIvx4hnw7iJ/VDwMT//4MZGNQfw8CT//9fPzbU/o8CzBkYpz70Z9D//9+WwezD"
        "Kh4GBumr//9PMPn//0rA5//P9IDmccz8f6UErPi4NNidQve+gLnPRIEcRocl3/////X/f+zP/0+i2RkUf/7//6jY7v9/fh+g"
        "+BsrhvZz0WE37///yMQgM+PXWqAvGRi4P/y+kwgySVGUAQAzKIxA"
    ),
    (16, "登"): (
        "eNpjYAABdkaPVgYdFxBz/n8g+Lvl2z+Pe3/CgPz6q6fP/P0/reP//38zks0ZGKq+TZ39/54ox6n/Rxb/f6TAwLccqP755cuP"
        "gNRGPgYGlUv/f/8Hg6//vxayZn35/z8DbAdDGFDsYM3/l3/3Q8GHR//cmEpFoMr//3/MEwhS9/u/OYgq/v8You/3/7Mg1XcQ"
        "fJh6CJ9h//8KBoa8/yegXIaa/2cZGE79Lwaxjf+jAGvd+yjABAChypDm"
    ),
    (26, "会"): (
        "eNpjYEAAAQsG7IBp2/+N2GVa//9vwCqR/u///19hWCQa/v+fkv3vbw66OOvs//8nMDBE//6/ghdFQv/C//9tIIb3h/+37RDi"
        "LNW//n8MgrAVjv3/v1QKwmYMu/b//3kVuLLWv/8/9ygAWYGX////tvU/Epi07t//P4sYGQr//1koZ30ZCQQxGGz4FwjUVKiC"
        "xQ+KDGSCPY+xAZDM5f/YAEIn487/H9Wwmln+/z/IoUwJ59Hk3f787wSHwOb/D2WRJbTe/9/KDGZxHv1/UwwhIfvw/xFOKFvw"
        "yv/zfDAJhTv/LwowcMgYuEbmNU8//P//OqhE4PP//+/e+4Ts5hKITAmE9/3ByU2zW3LD7DX6/v9QB8uobqmLddTgR1jLeeeV"
        "K44A0xMGEgD75MH4"
    ),
    (26, "名"): (
        "eNpjYICBqCBZBqzA9d//cqwSss/+b2fEJiFx6///a8eh4EI6ko4r/5HBWriEw6v/5yVgnNL/X2BOYa/9/X83L0zC8+//UijT"
        "+/b//zPY5KE89Q//t7FAmHzX/99z5lz2IwPMU7z1/xwPTLt6NxcDy8T//xeyMzC4vP1/XxLN2Qm//h8SLvzz/7Qkho/cPv//"
        "+P//Oi5Mv4qu/f//WwlmMChO+fb//yFVdGEO92V/gD7/exIWPMc1QMJK2Vu//UcHxiCZPiDj0vX/8xFGcENlxHbmKTBMxyYD"
        "BvSTeQX3y/FTqDJY/EPANNt0B4QMS3q6KJACAJIEu3U="
    ),
    (26, "客"): (
        "eNpjYIADs3pXBuyg4/9dduwyQh/+VyLzlf9jBfJgmdPH0cA5mAw/SG9cfyjcHHlkGa3v/+uwysjd+/+rpx0MJnpDZcBA5S6S"
        "5U8EEO6L+PT//0ImMLP8/1djuLjG2v//Fn74v4CFgYGx7f+/ELhE0J//d10YTN79P6kmu+//p0CEUYzzi9hAVl38//XD/1ta"
        "mGHDkfIbaHubDLq4Vv/b//8P7/7//+/eBF64KItZ2RGg8t0ODAwm6/7+///j+JQkfVYGzrJtn4HCj1pUIcrEsw78BXnqEivD"
        "0f+/j89BDecZPUe+2TEw6LjzgEJo5WIY+PE/GmgDIo744da+Bskw0EoGGaDKoLkNBgSrqxEpLa9cG0wDAHf06eE="
    ),
    (26, "常"): (
        "eNpjYAABNgYkwMUIZ3pcWg2mf/93B1FLHhTCZIx+/U9ByNj8/+8P19T6/60wTIb37v8ehMl8z2eLw2RU1m1lhgo//48NCINl"
        "TmxHAwdgMtYMaEAeIZNRjgy4kWTuo9ghjiLjDDNJHSEDAmgySFbe/z8HZkkvugyKPehuZbj8v5gBO8CQUTkMBV//34ey4iAy"
        "+pihVg2XYUcx7TBVZY5glYnYs23L1/9hEBnt588RMsr//327MZGD6DCwcJZD4gEAvGfbsA=="
    ),
    (26, "接"): (
        "eNpjYGBgyMrmZoACQRUGZPD7vzSUJfPzmxx2GYbp/1djyChuBoET///vADNUEDL6/1GAMYpp9qlgyqBYEkQJQ9VsZmDgf/9L"
        "ByS0+P9aECVw+fLl//9vXJ4KZBf+3wkkxX/+0UB3G8f7//oMDH3/Z2G6ur2MjUHi2zcpFBlxVKf9vw+XEQD7Yt/pLZshYC5M"
        "RgViafv/FchBwPHn/+P/fSCWxNe/enBhyaId3/7/f7ewcz0QXPj/YT0MyFn9///m/385hnw0F/zXZp3hxgJ1NdPx//kguvz/"
        "UTT/5Pw/wwykmB/8T0aVUf3yv4UTSGf8/8SLKuN25P//j7NtTX/8j8UIHZXGe/////2/DFtsm14EuuptDT9M5s9/UBgyamSc"
        "+v//Vf68P//fl7OBIuXUmf9fmRiyznwEKj+Xy8fAoLbi//9bykCL/3y/EMbAYPzt9NwEWaghHo82MSEsY0IOSj4eBgYAJ/bv"
        "fA=="
    ),
    (26, "服"): (
        "eNpjYCAHhP+HgHqG6v9wcB0i8+ny5cvvwDIfLoPBI5jMZiA5HSyzGGJMMBkyIVhluBbPn3v0/3Z0t4H0HPz/+8U+PXS3LUbz"
        "D4Y9DAysICICSQYOvsYCxWL/r4PLvP37/+xpIPj53xYolvR/FcK0zf/dgBzpvy+ZgFTm/0/Xr19/D5Hx/r8RKFT2fxbInipk"
        "VzM9/KvIwHDlvydIpvd/FZLbyv8vYwj6f4MFJLPwfySSDOfD/zbX/geAnX7svwWyf8L/v/9/BOKpj//FUXx66D9YKQOD3P+v"
        "DMgyMvf+/88Gy8T9348sI3Hr//V//7NAQluBQkAw638NSMb1yf+DPCn//s/kYxD69d+IofLmze//A4EyD/79X8PNwJDw/f9D"
        "QY7KswwMfv9/3etkAsosmR8PtkLzbCmQ5MOW1FgZGQDyZQ0k"
    ),
    (26, "片"): (
        "eNpjYEACzMHB4sh8Bq/5bRAG9///7igy5f+vD2IZDDCbkEwFzDQMUP//PA6Ztv/Hccj0/d+PQ2YxVttB4BhOmZf/i5nh4ASS"
        "jMj//04IZceRZJL+/xPGLrP1/1EGrDICP/8XY5dp+f9VHKuM8tf/vQzYZJjP/n8jjlWGofi/LwN2GQY31KAKyXaEMACncZqL"
    ),
    (26, "用"): (
        "eNpjYCALqN7GBJpgGe3/mEAfJsMOZvz/b88AZdBdBrfb7oI98f//k9tQBiHTdP//Z8UuY/L/DwN2Gev/H3HIeP3/cx0M/v9/"
        "CGNAZDJxurrz/3Icpm39X4ldhvv7fxfsMoH/P7Fhl9nyfxkDVpmA//+N0WRY///XYGDgffx/GwOSTMv1Sxef/P/ExMDAPu+d"
        "DEzm/XtrBvf///+9P24L4jIZo6YxRmYoAwCtZOUV"
    ),
    (26, "系"): (
        "eNpjYMAEMkyYYnyGoTWr7/9vhHJ5lcy9E0q75m859eo/GNxfLQCWsPgPB+/OrOnJcRGCmcC0bG5PTXZU8pf/O9ixWMogdu3/"
        "Xg4QQ9kVVUL0yv8DXCCG67vfEcgSijf/LwcbVfDn/15pJAnPN//bGBk4RJUX/P9Zwogksejf/18P3/0Gue6qAYolM/8+Obtr"
        "5cpf//9P4WRgsGZFyAiDHBX94v8pWyDd9H8DK7I2vf3/H0aDbeA+9H8tC1zceNnfT1VAjSyiauYe6d/+r4EEqUDiLqDVR/ad"
        "f/gJHkwTwTIaEM7Xh2d+/d9SnRHqbGD9+X8KWGpaWbCFIjeQ8fx/NMT0qP+3YUHINyuEHSLD0TUBaH8kL1SCff//Z/IQGbN3"
        "//eJwJ3GtOb/Z0OYaep3/t/Xh0oIbPz/250Bbo/Ikf+fXSCeuff/iz8DQoaBfdP/n8FAmv/x/8fQYHzxPxJMs6z6/1MNlIbm"
        "SADJSc8fPPn/Xw+ihHUuUsQ6/f/7/ngqA1EAANj9wTE="
    ),
    (26, "统"): (
        "eNpdkk9IVGEUxc9rdMRRGErNUvEPaPiPCktcFCJtcmc6blxIgouBIm2RSiIUljgQ2Ca0JAXdtBESRBQkRSbIjboTQjBmmhgV"
        "03KUmfGRx/veN+M8Opt77v3x7jvv+x4gymuzQynDVQerXtGXqtwj/rBbQHKQ72M2dY9uC2lnND/uhziVALZNvpPS4TW0ETCL"
        "94N6JJSDNLylVd8EOAJ8ivSAxyG+RqcrsWyQqzb0c/cSkL7JSaD8U6EJqvR/t1F8xIfix+h3Ah4uX5Cm4DePv4dJrwa0UL8j"
        "o5QNPpOStEOGD6hXAjdDfA44S+56GCkV1Ooqdm7xNdB/zNM1f1RFW1IZRvk1Cfgig9Pt1ZnRl+7GAxWxifvGETR33nvxRExP"
        "zxX0/jUCXT9kQ75rsE/sISUBeQuObOlKfzKyK4s+SxrymiKGtG2Znqy8eZAll0NeTBBM+IfupylbxahmITm283Pq4CIsRO2s"
        "HhgBptgdJ+NFxjilfvgX6UNFmDfiZP9E09zTR6Q+3+a0r6svN0k0CPioL7gzgctz/FNmkAjrkGvcXFd7htE/DnGv1nznmnlw"
        "vecZSsLTsb+k/OPs3OxAciLeVfynMwzT6Bc="
    ),
    (26, "置"): (
        "eNpjYMANuJKxAA2QjPR/LCAdKsPNwCD+/zuQzfz/Pz+QukyETFF2duX/39nZ2Xn//5cCqWdwGRz2wEHW/2sofKN2GDj6/zac"
        "3c7HwBD/HyuQRtb94r89eigI+INA1P//Mf4QwA2TMUY3Shkh8x7JBH4UmU/qCGCKIjPwpuHW80kbASwJm7Yce1hvZmDwK8cK"
        "QvCkQwBQSgSi"
    ),
    (26, "设"): (
        "eNpjYMAD2PKZcMgs+b+SFcyI/w8F+lAZ07f/N7FBZL5cBoK/cBkG3Rf/14IMTPi/H8R9j5BhMP7y3x1I5f5fiy7D4FMFIqf8"
        "78OQAQP2l/9tsMss+n8aTD/5b8nAJsLAdhsENjEw8Mz7/0wOLLMZ5PA9DOxgD5xnEHr4/7YuRK/0pI2b11aCmdFAGQavci7M"
        "QADLKJxHgAt7zZFk1P8jA2skGQb2FxBHMzDU/7+BbBoDQ9n/U4wgWvLL/xRUGc6n/6NB9Nz/V5hRZRhS/r/VZGAI//vTCtlt"
        "Im3gmHok4/LzfyKyq00f/VNmYOA4+f/m5//dCP+k/P/04/9WAZD3P///fwIp7hf+//+vBcR3uwjyy2plmITB5/+fg4FGBez6"
        "//9u+IQ//39ONgc7nyHo/0NdBp4ln/7//1TODlR4HKjvcS/YzMXSQGL7v8PpgmCVjO6LPv+vR1imroAUxpxh3AwAubrKiQ=="
    ),
    (26, "访"): (
        "eNpjYGBgYGGAAxYzbQSHQe+uJ5w96f9WJJnq/z99YWzH/38kkKS6//90hzKZ3/1PQ5JhmPX/qy6UufJkKLIM89blLAmPweA5"
        "hHp8DirFxcyQ/R8FPGdAAWv/9zFgB9v+tyDxPoM1Q9x24H81kszd58+f/4PKnPxfiGbKe6jM5f9PzkMAM5rMc7jT0GQ4//83"
        "ANF2/7+imab1/z8viPb8/wJNxgcqEvL/FppM/v/DYG7S/9PIMooqDNuhHi38vxtJJvB9k/Dv/7Zgbsv/ZTCZD/8P//+Vkvr/"
        "Ews0UiZCJQSBHnhhw7D3/1QIf/v/MqhM3///p6QZPP7/kIHwH/wPhjDU/v5fzsEgch+mxej/fzWonp4ZjAz85/9fFWBgcLl4"
        "eO/L/xcYEDHKwLrkuTyQyffr//8/J/VRwptVE5IkuLiZIAIAOwa4cA=="
    ),
    (26, "话"): (
        "eNpjYMACuIUhdL4hsqigS9Xen5d4QEz3/x+sQTSrqlfepG33/gPB1+22IBHGmf+/AhnVf/5DwNZCa3aofsY5/z8YMJgdWdqa"
        "6mb4/78xktEse/8XwuxGlWEQKmXAIYPkXmJk2MHu2c3AsPw/KuCHy0y4DQJ3//9/DGbc5gXpSwbJYLWHFjLWx4Hg1P//l0F0"
        "AbKMN7Kb+5FkmLz/P4YZsh9ZprgPu8zxlf/fBGKRqQEa/NQcm56T//8fk2DAIlPw//8CNpDbfh6Ggg9QGYs/tQw4XG3HAJHB"
        "tAcCRJxtYExZdTEGBgBk39A0"
    ),
    (26, "语"): (
        "eNpjYMANuLfGgai1u1GALFDI5fe/MiD1+j8KUAepjvz7vw6q/8D/JhTzUv7/T4Sw3v0PQrVq8v9+MC33/78SqgxrHTPQCevX"
        "H/7/f+P69eu37vVFkf6NZH8yugd2/28BUVf++4OoO4+BYDlYgvEdROjNf0sQ9R2kezdYRuP/fymQrf/+y0ENiYbKpP5/BqJk"
        "/v9jQ5K5/B8NsMNklh5HA2zIpmECQjKrkW1xRpW5tx8KfqHIGK/+Xw0z5DWSjODcf8exyMT+f/Ti/7lTWGRa/v//08KKxTTB"
        "x//vW4FccGMzFMBcwLh9Cz8OV6uxMoBlMO2BAA1rWRhTUZmTgQEAV7bkXQ=="
    ),
    (26, "转"): (
        "eNptkr9LAzEUx1/PH2hpKSpWLGLRQaibdVMnsSgqdJBOioj/QQdxdHWyOjlIpyJoN0HcpOBNFToFqnBFB+3ioNWziHetX++u"
        "yeUK/Q7Je/kk3yQvIbK0MEKuZmcCMqEaVt24iAMJxoFREfcZWJRkHc9uPA/Tz0MdXD8heBQlumfMRIUxVgpaDTPwancsYq8a"
        "bNSFAQUMzMltNpH3bKl3S3KB1I221IpPcC1Bv/7pZ0hS2wGAENE2TskmQU3TqkBFaylIpCLuEFtpPEqzJJqqWkdZVa2kgGNJ"
        "1lxnogETy60aOQdIWLXlbjtiUvNMLOQk41yfvQC7bUThiVLAlQC+MvKX5Tue7eMtbHVdiXS2+G1717JEsRWiuPHnvKPyZQ3q"
        "vzic8hENVXEefcARr1RmK6aIm6be0UCp1/MRBKGxWyDX04mQb68BNdyJECU+oE10JBSrPg3LeRsRj/fktN3+A9/Z3nA="
    ),
    (32, "录"): (
        "eNpjYCALCImwwdnK/7GCcwTkTxGQPwiTF27HAPuB8jvxOK8aKL8BzuPIRgfbgfLL4PLCWO2fQkC+iYB8AR737QLKx+GRPwaU"
        "94Ew+f/jAdqUy7MGBwfHLgkNBoEUoNBTMCs490EKkOQDO0HwyP9TNiCGOFD+tymIpXLv/31LqGMFr4CMWi4Ckf9/k4uBwfwF"
        "SKUfVEEYiPf/pTNE/v80hrSfQOpfKzPMuwKzQeIPuCDy/3eCiDeeyAHi/+7/fUXxWoTLN0qghpjq3pwNv+Gyv9ADV6v7JVTq"
        "5hIQuVcNSVI09zTC4OssW0DUjzpoAueO3QY198/aEJA8A+dKMPdphzY4J7yGyL7vlgf77zpQrOovROwMKIiSQKwrmcIsDAx6"
        "QNZVkCZ7cJD9P8wOZDMe/b3agYEh4//vn2AxsK0shUBjX4qA2QpS4EQMtacK6mj2mKOhKF6cCQrT260suNKUuIWxHi+GKADi"
        "Z+Ce"
    ),
    (32, "登"): (
        "eNpjYEAHwvwgkhEhIA4DCvIMXInbf3cCxSp2iMHlv/+Hgd+ztV7+//9FhCHr//9nTpjy//93lQKJtjog8acYi/x3Ce5X////"
        "BbJeOjKIwBQoMYMctBUoOpWBoQSscJMYg8mbTZJgaecvl+wYGEBmvpNmYGA5CWQcYWDw+AjkawGlVYDm/23yAhkaDFKu+gXI"
        "ai4H8r/EgPW7PAQK/APi2RDrUqGOuaQOtV/0yH8sYCEnPASysMnfhgUA+xwQ9/VMhNSJa2BqnhBI2vAc2OeW4sZwoKrwAqzg"
        "ZQQDT+8fEOtvEGokmX2DmBSp/gFMV7CjgRiw8C4mBo9//3+37cZ03uS5//6/BUXi1EvGDJsx5esZbC4ngaziZGXALs/AAk8k"
        "IHlthOsWQ+QRgBh5I4Tjl2GTx7SfevLAVNF28z8kOTBE/zjWZ4KeKxyBWh6wgJmngEwMeQZQLHqDGJag5IkQZ7eHgAn//9/K"
        "ATFAbimCCvIwMMj/xwOMKZcnAACUyfuL"
    ),
    (14, "在"): (
        "eNpjYGBg4PlZwgABIu7u7lX/c93BQNT9PxLwBkpbgcgoZ6jiY2eBxPHJEE74fz8Ez/bLWwZre/ur6+zt9RmsPv9/zvAeYsh+hqxz"
        "3c8Z4CrZeIuReAwM+Hn1MLe4MzDY1yk6Q4EwAP46Q7A="
    ),
    (14, "线"): (
        "eNoBxAA7/wAAP/84AAAA9Xra4TYAAACd0AAAAADvYQ6pVwAAEvRiNxISPO/Ev+zdAACE2wbWov///+WpfEwAOffGtPggVi/KiQAA"
        "AwNS+Nn/iwAAALTDisD0QAcKiOINMa/m///gqHAaAD78W0h0v4ei3gARyTUy6P///nkAAEP9CqrdCzPekE8TAAAAEf+9+DsAAQMA"
        "El9dAAAR7/tOAQAYcr/7+YQCWOj/5gd3Y0r3sl8QaN3/pDTtp7t4CAwAAABVlSoAAEbh3BtyWFSw"
    ),
    (14, "客"): (
        "eNpjMQeBk9fBFIvwfyQgLPzfmcH0fTADAwOj939hodd2pm/AEofcXgsxMOX9+L9IWrr3nzdQnmH9v/bEvxM6/uaAOAwGdgwMff//"
        "r+cD8xiY3Xf/v3Xt/9eF8ZpM3ivf//8/TVen9yvQoLbgo63foLYZJXIDlb7OBmkI/88N1ojGg6qE8HbkagNB3H4OBgYAzIRXcw=="
    ),
    (14, "服"): (
        "eNpjWPz////d4f9B4DUDw+LZDN27wz8zMDCkY/LAKj8zpPz6swnI2+a8CsRj11JgZWBYMgukEmzKbxOGFVNBvG/3J9hX/uBk2ADR"
        "13WSYcIeBoaD893XAHmG/+1e5zAwXEuA2LD/5XseBuafrhBewP9+Bgb1//JgHvOu/08kGPKuCruu3h7+f/OP6Id3TEvbxX48Swv/"
        "f8iGQeFQLgC+TGN/"
    ),
    (14, "工"): (
        "eNpjYEABm//DwX4GBodoILh5BkS6QBUcXo+snJa8/P9IoFwlGAmoozoaAJB9LQM="
    ),
    (14, "作"): (
        "eNpjYGDYdIHB8r8tAwSo/0tnWPzR0x0IdBgY5j1mk/jxHwzmM/j828yw7r7Sf2eQOpk3/zfH/Y+QhvB6vlzevG4FgzRYpbdyxPLN"
        "bDxAXpG9vb0QA8PyzUAlUJVwXqmzs7MCnAcC1ThUYuX1TgcSEretQGwAcmdBfA=="
    ),
    (14, "台"): (
        "eNpjYGBgsPrbwMDAwgABHDdOsDDUHGCH8Oa+VWZg0H67jgnEKfppByRZA/72AKnK/z/O3Hrx7f////9cGBhqL29fOqWlJDXUdedD"
        "VgYEUPQAEsv/Q8FikNDys95gcAPC2w5ReBwbD1UliikT5kFULm1nYAAAph1A6Q=="
    ),
    (28, "在"): (
        "eNpjYIABUQtWBlyg/P9nUVxy5/4fxSWl+v9/Ni65mv+/MYyM/o8DpOOXY2IHAc7z/09wsKMAZpjJUf//O4EZetVlaJZy3P+/G8KK"
        "//8ZTW7C/1+6OOSc/v1vYMAuJ/Pk/1U27HL8l///n82AVY7/4H+w3PLPIPDj/38w/dkHKKV07f//jyC59ahe9wfKAaUqtuMws+hf"
        "EQMuOb5gBpxyIDCU5E6jp4l4hNzR72gghgEfAAA569l7"
    ),
    (28, "线"): (
        "eNp1Um1IU2EUPnflR6mDKawa9CFRKxyLIrFgBBr9KEcroiBoP+qSIJJYw6BEf1QUVlaSBREZDowCsyQMKdSCUgjqT+hdMCtRWGjM"
        "zDmNzT2d977Xrf3o/Dj3eZ5zOB/3PUTCVpnIMLdaTOnWo+03UC+uUe0Fcypki+OkAbtxy6rhZ1WyUB1CWQbsRAtl+KLoUSTPDOHs"
        "Ytoj3GPv1A4b/ASmkw0eopV9RpHHqdOlQTQQrZex+/jQ+DwQA5p0WoGRbLLNPs33PXg3Cd0iH9uPipD5B8pFfiAzwOo8xk/tWW0M"
        "wmoXN4+jjLzHd1oqoaV2Ow98Hp4G/JIewK9UrIELxeYQtkpaAiynlXvrOr6WEtmvezYUTkGVIVMp8Cakz1OlC8prPOFPodryPqLL"
        "3zrry20y2YcRsftpVhPBCG5YmOTKUXfH/mwnyttS0lazy0wvcZu1JX1D3I82T6G7viOYGJJFGtHH/iLC64j2yV8R+3RJxrwIK3Ro"
        "IeFmfASYfFbrWra4kx1weOO4InDO1a1K2g2MoT+B5nRtU/KVIN4laTnuu6PI1+HB78A5cSf65k7fq3lgYWANE0evGOwmo7deInWC"
        "SbRLXcHc5Y9j7nITonZuGzHRMUy0esSUljMaZz1eS7nj+FLsxCCR1WWcW8EYft9xCLRtRhSu/nfQHZV5Btr4YmbWn03/MUXs9xeE"
        "X/xv"
    ),
    (28, "客"): (
        "eNpjYEAAy0pHBlxg+f+7HLjkFH/+b0QVufMYDn79/w1n3wTJff+PFXyGyIWD9duasCEMS0eR0/r+fwEOOf6L/58LQSW4UeV4jyNZ"
        "9TEGJgd2/Zn//1Yvh4C3/39ZI3kj7ANQ9XIWMLvh//8MhIzZvv//d6T8/L8GaA/b1P//5yCktL//fwtU6fXt/20LnYv///cxIZkY"
        "3iMAovRu/f/z4/+vVGyhKdIEcmMHE4YEo8Pyn///nz76//+TFhVkCVbL2ltALce9GBjsdwIZB3MgwcdoWbnzC5D/YbopRKFG/TUg"
        "9+fJybGMDCeBrJcv/57cDwcHXoJDZzIDg8OqLC1gjKOAp6ohLcu44alhOcL6+v+PUVMKLeReItx5H10OBRBtpriyOILDKy0BYQAA"
        "VbcMOg=="
    ),
    (28, "服"): (
        "eNq10bFLw0AUBvDXaqlFHAShJdChDkrFP0CEUjfBIQiCizh0EhFcdOsiQtc6CIqTQ0WEonbSoYPg4GDRTdRBKl0cqhY1mNL0+vku"
        "CWlCnAQ/SC55v+RyL0f010RhZ5qy6KZgW1PXdcuEbkU4FubhxbSyPVnhH+wI+7/aTvNLA1Z8PUibqFxfHiwFfD2Ufb37v0eBkDzH"
        "3NbNa5qLcSDomNGG1uB8QMS4OIwOdefMY1PezeFCDknA4NhrSYj3AS6WsSxt0ttDCetEIx0Rlabi1jUnpfE2yL+saK42gxO30Rny"
        "48IYNW0DeY+NtVtX2LO6LGLVY7QLfCuW3UP1Wgo4tyhiIOmxeI3XnDVtFvWA25QHPG8Da7J2iGM59DYwJU2to5agLeA0Sn2fWCCl"
        "3RIQQ2yPGioJfjQnUI0EF6sRoju0buZJvpfJmZtDqacZPvfzEbIKPeGQs6189QM9vzQE"
    ),
    (28, "工"): (
        "eNpjYKA3MP+PFfgTkuNQh4HS//+D4RweVNOj//83xmXzqNwglVv9HwfYjV9OSBoHECE7dQIAMyqQgw=="
    ),
    (28, "作"): (
        "eNpjYAADVhYGnCDp9TRmIFW6wAtT7vj/PUCS8cH/iRhSOv//hwMpu///jTDkZvx/zQak5v2/giGl9Ot/DZCS+fm/ghkBIHJL/r/l"
        "BVIT/6MAbpCU0d//FUBK6humHNul///NgfSq/0952SGOgoOO/2A5r///QxnQ5Dz+gOXEH//fxYAmZ/T5/3ugHNvR/28V0OSY7v9/"
        "7wyUc//z14MBLAcD6QwM1b+dpUFm+pczQOS+voeARAYGrggGaYg7oXIo7qSD3N/fEHAAixwMHKaTW2gvx2ZvzwuLMnd3Cbg4AO3E"
        "zus="
    ),
    (28, "台"): (
        "eNpjYIADB1EGXEDj+/csHFLMJ/+/ksEh1/L/jxOYwYYh5fPvfxmIZql/pI4mpfL+/3owQ/DS/+eokkI3/5/ggTDFbqBKchz6f0kQ"
        "xpG+iyzJtvX/LXGESoXH/59KQ9ncO/8/1ZVSM7LzDk/Or26fPP/U//9nucBSck//YwErIJ5+CWL/eXv/wsFNS6a2V2bF+Nl3/v8f"
        "C5aMj7JU5mdED6QlOANXvYCBMJDGdIo4kXKu7EggBVXOHtmO+IGVw+dOcv2O0z7u7GwpZDnl+HgOEA0ApMLJ9A=="
    ),
}


def alpha(size, char):
    """The size x size coverage bytes (0-255) of a character, row by row."""
    data = zlib.decompress(base64.b64decode(GLYPHS[(size, char)]))
    assert len(data) == size * size
    return data
